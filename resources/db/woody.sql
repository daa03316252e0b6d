-- An empty design database of the Woody design program with its Sawyer 1.6 cutting module, as
-- far as the Sawyer export uses it: designs with their details, material classes with their
-- materials. The program writes into a copy of it; it never creates one.
PRAGMA encoding = 'UTF-8';
BEGIN;

CREATE TABLE Design (
    IDGoods INTEGER PRIMARY KEY AUTOINCREMENT,
    IDClass INTEGER,
    Path VARCHAR(255),
    GUID VARCHAR(38),
    Name VARCHAR(64),
    Cipher VARCHAR(64),
    Author VARCHAR(64),
    CPlate DOUBLE,
    CEdge DOUBLE,
    CFiting DOUBLE,
    CCommonPrice DOUBLE,
    CurrencyName VARCHAR(16),
    DataCreate DATETIME,
    DataEdit DATETIME,
    Note VARCHAR(255),
    Dx DOUBLE,
    Dy DOUBLE,
    Dz DOUBLE
);

CREATE TABLE Details (
    IDGoods INTEGER,
    IDmat INTEGER,
    IDdet INTEGER PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(48),
    Sx DOUBLE,
    Sy DOUBLE,
    AllowanceX DOUBLE,
    AllowanceY DOUBLE,
    Qdet SMALLINT,
    Dx DOUBLE,
    Dy DOUBLE,
    Dz DOUBLE,
    Cx DOUBLE,
    Cy DOUBLE,
    Vx DOUBLE,
    Vy DOUBLE,
    IDUMat INTEGER,
    IsTexture BOOLEAN,
    Property INTEGER,
    Cipher VARCHAR(64),
    "Group" INTEGER,
    TypeGroup INTEGER
);
CREATE INDEX DetailsIDGoods ON Details (IDGoods);

CREATE TABLE ClassMat (
    IDClassMat INTEGER UNIQUE,
    NameClass VARCHAR(32),
    IDSubCategory INTEGER
);

CREATE TABLE Materials (
    IDmaterial INTEGER PRIMARY KEY AUTOINCREMENT,
    Name VARCHAR(255),
    ClassMaterial INTEGER,
    IDCModel INTEGER,
    UserID INTEGER,
    IDproducer INTEGER,
    Property INTEGER,
    Unit INTEGER,
    Articul VARCHAR(16),
    Series VARCHAR(16),
    Dx DOUBLE,
    Dy DOUBLE,
    Dz DOUBLE,
    Cost DOUBLE,
    Access BOOLEAN,
    Rotate BOOLEAN,
    GUID VARCHAR(38)
);
CREATE INDEX MaterialsClassMaterial ON Materials (ClassMaterial);

COMMIT;
