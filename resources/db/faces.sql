-- The bands-and-sheets database as shipped: edge bands, sheet materials and the material names
-- of the Cutting3 program. At the old level (TVersion 0/0), so the connect writes the sample
-- names in the user's language. Band key 1 is "No band".
PRAGMA encoding = 'UTF-8';
BEGIN;

CREATE TABLE TFaces (
    FKey INTEGER PRIMARY KEY AUTOINCREMENT,
    FName VARCHAR(50),
    FLineType INTEGER,
    FCadColor INTEGER,
    FHight DOUBLE,
    FPrice DOUBLE,
    FIsVisible BOOLEAN NOT NULL DEFAULT 0
);

CREATE TABLE TDSP (
    FKey INTEGER PRIMARY KEY AUTOINCREMENT,
    FName VARCHAR(50),
    FWidth INTEGER,
    FHeight INTEGER,
    FPrice DOUBLE,
    FPricem DOUBLE,
    FCuttingNum INTEGER
);

CREATE TABLE TCutting3Names (
    FKey INTEGER,
    FName VARCHAR(50)
);

CREATE TABLE TVersion (
    FVersion INTEGER,
    FLanguage INTEGER
);

INSERT INTO TFaces (FKey, FName, FLineType, FCadColor, FHight, FPrice, FIsVisible) VALUES
    (1, 'Без кромки', 0, 7, 0, 0, 0),
    (2, 'ПВХ 2мм', 1, 1, 2, 25, 0),
    (3, 'ПВХ', 2, 3, 0.4, 8.5, 0),
    (4, 'ПВХ 1мм', 3, 5, 1, 15, 0),
    (5, 'ПВХ Ольха', 4, 30, 2, 32, 0);

INSERT INTO TDSP (FKey, FName, FWidth, FHeight, FPrice, FPricem, FCuttingNum) VALUES
    (1, 'Ольха', 2750, 1830, 4529.25, 900, 1),
    (2, 'Вишня', 2750, 1830, 5535.75, 1100, 2),
    (3, 'Бук', 2800, 2070, 5796, 1000, 3);

INSERT INTO TCutting3Names (FKey, FName) VALUES
    (1, 'ЛДСП 16'),
    (2, 'ЛДСП 18'),
    (3, 'ЛДСП 22'),
    (4, 'МДФ 16'),
    (5, 'ДВП 3.2');

INSERT INTO TVersion (FVersion, FLanguage) VALUES (0, 0);

COMMIT;
