-- A sample of registry custom logic: two routines for the colon set of the delivered rules
-- (custom logic set 3), and their registration.
PROJECT_NAME = "SampleLogic"

local function text(v)
  if v == nil or v == null then return "" end
  return tostring(v)
end

-- Consolidate when the diagnosis years of the abstract and the tumour agree, else Review.
function clrSameDiagnosisYear(disposition, ruleName, abstract, tumours)
  local a = abstract[abstract.current or 1]
  local t = tumours[tumours.current]
  local ay, ty = string.sub(text(a.strdxdateValue), 1, 4), string.sub(text(t.strdxdateValue), 1, 4)
  if ay ~= "" and ay ~= "9999" and ay == ty then
    return 1
  end
  return 2
end

-- Keeps a Consolidate only within one histology family (the first three digits); otherwise
-- the tumour is a new primary. Other dispositions pass unchanged.
function clrSameHistologyFamily(disposition, ruleName, abstract, tumours)
  if disposition ~= 1 then
    return disposition
  end
  local a = abstract[abstract.current or 1]
  local t = tumours[tumours.current]
  if string.sub(text(a.strHistologyValue), 1, 3) == string.sub(text(t.strHistologyValue), 1, 3) then
    return 1
  end
  return 0
end

-- Adds the two routines to the repository when they are not there yet.
function clrAdminAutoRegister(repository)
  for _, name in ipairs({ "clrSameDiagnosisYear", "clrSameHistologyFamily" }) do
    local found = false
    for _, row in ipairs(repository) do
      if row.strCustomLogicModuleName == name then found = true end
    end
    if not found then
      repository[#repository + 1] = { strCustomLogicModuleName = name }
    end
  end
end
