#pragma once
// The Sawyer export: the details of the current order or article written straight into the
// design database of the Woody program and its Sawyer 1.6 cutting module: one design row per
// article with its detail rows, each tied to a material of the program's own material class.
#include "platform/db/connection.h"
#include "platform/db/table.h"

#include <QHash>

// The Woody database for one export.
class TSawyerData {
public:
    TSawyerData();
    TSawyerData(const TSawyerData &) = delete;
    TSawyerData &operator=(const TSawyerData &) = delete;

    // Opens the database file; throws db::Error when it cannot be opened.
    void Connect(const QString &databaseFile);
    // Opens the material classes and the materials of the class named after the program, adding
    // that class when it is missing.
    void OpenProgramClass();
    // Woody's id of a material of the program, found by name (Latin letters without regard to
    // case) in the program's class or added to it.
    int GetMaterialId(int materialKey, const QString &name);

    db::Connection ADOConnection;
    db::Table TDesign;
    db::Table TDetails;  // the details of the current design
    db::Table TClassMat;
    db::Table TMaterials; // the materials of the current class

private:
    void TDesignBeforePost();
    void TClassMatBeforePost();
    void TDetailsBeforePost();

    QHash<int, int> FMaterialIds; // material key -> Woody material id
};

// The export of the whole current order or of the current article: all of it or nothing.
void ExportSawyer(bool wholeOrder);
// The design row of the current article, its old detail rows replaced by the current details.
void ExportSawyerDetails(TSawyerData &data, bool wholeOrder);
