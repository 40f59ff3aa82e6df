-- Control database: the record layout table and the message table come with the subsystems
-- that own them. Same conventions as main.sql.

-- Physicians and facilities: the layout of doctor files, one row per field (DOCTORQUERY column,
-- first column counted from 1, length, "N" number or "S" text).
CREATE TABLE DQSV1 (
    fieldname VARCHAR(50) NOT NULL,
    columnstart SMALLINT NOT NULL,
    fieldlength SMALLINT NOT NULL,
    datatype VARCHAR(1) NOT NULL,
    Idx SMALLINT NOT NULL
);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('DOCID', 1, 8, 'S', 1);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('LASTNAME', 9, 20, 'S', 2);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('FIRSTNAME', 29, 20, 'S', 3);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('ADDRESSNAME', 49, 45, 'S', 4);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('ADDRESS1', 94, 35, 'S', 5);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('ADDRESS2', 129, 35, 'S', 6);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('CITY', 164, 20, 'S', 7);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('STATE', 184, 2, 'S', 8);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('ZIPCODE', 186, 10, 'S', 9);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('SPECIALTY', 196, 20, 'S', 10);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('PRACTICE', 216, 20, 'S', 11);
INSERT INTO DQSV1 (fieldname, columnstart, fieldlength, datatype, Idx) VALUES ('PATHLOC', 236, 35, 'S', 12);
