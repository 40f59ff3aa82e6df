-- Custom logic routines of the registry, run by the logic engine during tumour linkage.
--
-- Each global function is a routine. A linkage rule whose disposition is above 2 names a custom
-- logic set (tblCustomLogicSetMembers); the set's routines run in sequence, each called as
--   routine(disposition, ruleName, abstract, tumours)
-- with the disposition so far (0 for the first routine), the rule's name, the abstract's audit
-- row and the tumour audit rows (tumours.current is the tumour being decided). A routine answers
-- 0 New, 1 Consolidate or 2 Review. Null values arrive as `null`.
--
-- clrAdminAutoRegister runs when the engine starts: it receives the rows of
-- tblCustomLogicRepository and may add rows ({ strCustomLogicModuleName = "name" }) for the
-- routines of this file. This delivered script has no routines and registers none.
PROJECT_NAME = "FennickLogic"

function clrAdminAutoRegister(repository)
end
