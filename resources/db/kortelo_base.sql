-- The program database as shipped: orders, articles, details, detail types and their helpers.
-- It is at the old level (TVersion 0/0): the connect adds FGroupName, FNote and FCadNum and
-- writes the sample names in the user's language.
-- Types keep the limits of the original columns: VARCHAR(n) holds at most n characters,
-- SMALLINT is 16-bit, INTEGER 32-bit, BOOLEAN 0 or 1; keys are never reused (AUTOINCREMENT).
PRAGMA encoding = 'UTF-8';
BEGIN;

CREATE TABLE TZakaz (
    FKey INTEGER PRIMARY KEY AUTOINCREMENT,
    FNum VARCHAR(50),
    FClient VARCHAR(50)
);

CREATE TABLE TUnits (
    FKey INTEGER PRIMARY KEY AUTOINCREMENT,
    FZakaz INTEGER,
    FName VARCHAR(10),
    FAmount INTEGER,
    UID INTEGER
);
CREATE INDEX TUnitsFZakaz ON TUnits (FZakaz);

CREATE TABLE TDetails (
    FKey INTEGER PRIMARY KEY AUTOINCREMENT,
    FUnits INTEGER,
    FNum INTEGER,
    Fx DOUBLE,
    Fy DOUBLE,
    FAmount INTEGER,
    Fh INTEGER,
    Ftip INTEGER,
    FPovorot INTEGER,
    FRotated INTEGER,
    FLayer VARCHAR(50),
    FPokr0 SMALLINT,
    FPokr1 INTEGER,
    FPokr2 INTEGER,
    FPokr3 INTEGER,
    FPokr4 INTEGER,
    FPokrLen0 INTEGER,
    FPokrLen1 INTEGER,
    FPokrLen2 INTEGER,
    FPokrLen3 INTEGER,
    FPokrLen4 INTEGER,
    FDSP INTEGER,
    FType VARCHAR(50)
);
CREATE INDEX TDetailsFUnits ON TDetails (FUnits);

-- Deleting an order deletes its articles, deleting an article its details.
CREATE TRIGGER TZakazDeleteUnits AFTER DELETE ON TZakaz
BEGIN
    DELETE FROM TUnits WHERE FZakaz = old.FKey;
END;
CREATE TRIGGER TUnitsDeleteDetails AFTER DELETE ON TUnits
BEGIN
    DELETE FROM TDetails WHERE FUnits = old.FKey;
END;

CREATE TABLE TmpDSP (
    "Код" INTEGER PRIMARY KEY AUTOINCREMENT,
    FDSP INTEGER,
    FPokr1 INTEGER,
    FPokr2 INTEGER
);

CREATE TABLE TUID (
    FKey INTEGER PRIMARY KEY AUTOINCREMENT,
    Fnum INTEGER
);

CREATE TABLE TDetTypes (
    Fkey INTEGER PRIMARY KEY AUTOINCREMENT,
    FName VARCHAR(50),
    FPokr0 INTEGER,
    FPokr1 INTEGER,
    FPokr2 INTEGER,
    FPokr3 INTEGER,
    FPokr4 INTEGER,
    FPlane INTEGER,
    FNapr INTEGER
);

CREATE TABLE TDetTypesPokr (
    FKey INTEGER,
    FName VARCHAR(50),
    FLCID INTEGER
);

CREATE TABLE TVersion (
    FVersion INTEGER,
    FLanguage INTEGER
);

-- One row per banded edge of every detail: the article, the band and the banded length of the
-- edge times the detail's quantity, in mm (as a real number, so that the statistics' "/1000"
-- divides exactly). Edges with "No band" (key 1) or without a band are left out.
CREATE VIEW VPrepKromka AS
    SELECT FUnits, FPokr0 AS FPokr, CAST(FPokrLen0 AS REAL) * FAmount AS FPokrLen
        FROM TDetails WHERE FPokr0 IS NOT NULL AND FPokr0 <> 1
    UNION ALL
    SELECT FUnits, FPokr1, CAST(FPokrLen1 AS REAL) * FAmount
        FROM TDetails WHERE FPokr1 IS NOT NULL AND FPokr1 <> 1
    UNION ALL
    SELECT FUnits, FPokr2, CAST(FPokrLen2 AS REAL) * FAmount
        FROM TDetails WHERE FPokr2 IS NOT NULL AND FPokr2 <> 1
    UNION ALL
    SELECT FUnits, FPokr3, CAST(FPokrLen3 AS REAL) * FAmount
        FROM TDetails WHERE FPokr3 IS NOT NULL AND FPokr3 <> 1
    UNION ALL
    SELECT FUnits, FPokr4, CAST(FPokrLen4 AS REAL) * FAmount
        FROM TDetails WHERE FPokr4 IS NOT NULL AND FPokr4 <> 1;

-- Sample rows. Band rules: 0 the main band, 1 the secondary band, -1 no band.
-- Planes: 3 XY, 2 XZ, 1 YZ, -1 any. Grain: 0 along X, 1 along Y, 2 along Z, -1 any.
INSERT INTO TDetTypes (Fkey, FName, FPokr0, FPokr1, FPokr2, FPokr3, FPokr4, FPlane, FNapr) VALUES
    (1, 'Фасад', 0, 0, 0, 0, 0, 2, 2),
    (2, 'Фасад МДФ', -1, -1, -1, -1, -1, 2, -1),
    (3, 'Крышка', 0, 1, 1, 1, -1, 3, 0),
    (4, 'Бок тумбы', 0, -1, 1, 1, -1, 1, 2),
    (5, 'Бок стеллажа', 0, -1, 0, 0, -1, 1, 2),
    (6, 'Полка', 0, -1, -1, -1, -1, 3, 0),
    (7, 'Перегородка', 0, -1, -1, -1, -1, 1, 2),
    (8, 'Дно', 0, 1, 1, 1, -1, 3, 0),
    (10, 'Цоколь', 0, -1, -1, -1, -1, 2, 0),
    (11, 'Бок ящика', 1, -1, -1, -1, -1, 1, 1),
    (12, 'Передняя стенка ящика', 1, -1, -1, -1, -1, 2, 0),
    (13, 'Задняя стенка ящика', 1, -1, -1, -1, -1, 2, 0),
    (14, 'Задняя стенка', -1, -1, -1, -1, -1, 2, -1);

INSERT INTO TDetTypesPokr (FKey, FName, FLCID) VALUES
    (0, 'Main band', 1033),
    (1, 'Secondary band', 1033),
    (-1, 'No band', 1033),
    (0, 'Основная кромка', 1049),
    (1, 'Дополнительная кромка', 1049),
    (-1, 'Без кромки', 1049);

INSERT INTO TZakaz (FKey, FNum, FClient) VALUES (2, '1', 'Образец');

INSERT INTO TmpDSP ("Код", FDSP, FPokr1, FPokr2) VALUES (1, 1, 2, 3);

INSERT INTO TVersion (FVersion, FLanguage) VALUES (0, 0);

COMMIT;
