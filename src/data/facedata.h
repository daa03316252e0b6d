#pragma once
// The bands-and-sheets data module on faces.mdb: its connection, tables and queries, locating the
// file, the default names written at the first connect, the rules of the bands and sheets tables
// and the band list read from them.
#include "platform/db/connection.h"
#include "platform/db/datasource.h"
#include "platform/db/query.h"
#include "platform/db/table.h"
#include "platform/vcl/dialogs.h"
#include "settings/layouts.h"
#include <memory>

class TPokrList;

// Stops the two price fields of the sheets table from setting each other back and forth; cleared
// by SetupConnection.
extern bool PriceEchoGuard;

class TFaceData {
public:
    TFaceData();
    TFaceData(const TFaceData &) = delete;
    TFaceData &operator=(const TFaceData &) = delete;

    // Locates faces.mdb (copied into the data folder from the shipped original at the first start;
    // asking for it when missing) and sets the connection's file; does not open.
    void SetupConnection();
    // The data folder's kd.ini [path] key, by default the data folder + fileName.
    QString ReadDbPath(const QString &fileName, const QString &key);
    // When no file is at path: reports it (with why the default copy failed, when it did), asks
    // with the dialog, and takes (and writes to kd.ini at once) a chosen file only when it is
    // another one that exists.
    QString LocateDbFile(const QString &path, const QString &key, vcl::FileDialogOptions &dialog,
                         const QString &copyFailure = QString());

    void FaceConnectAfterConnect();
    // Writes the sample names of bands and materials in the language now loaded, once per file.
    void UpdateDefaultNames();

    db::Connection FaceConnect{QStringLiteral("FaceConnect")};
    vcl::FileDialogOptions OpenmdbDialog;

    db::Table TFaces{FaceConnect, QStringLiteral("TFaces")};
    db::Table TDSP{FaceConnect, QStringLiteral("TDSP")};
    db::Table TCutting3Names{FaceConnect, QStringLiteral("TCutting3Names")};
    db::Table TVersion{FaceConnect, QStringLiteral("TVersion")};
    db::Query QFaces{FaceConnect, QStringLiteral("QFaces")};
    db::Query ExecSQL{FaceConnect, QStringLiteral("ExecSQL")};

    // ---- rules of the bands and sheets tables (attached at creation) ----
    // Requires the name; a thickness below 0 is refused, an empty one is 0; line type, colour and
    // price default to 0.
    void TFacesBeforePost(db::DataSet &dataSet);
    // Band key 1 is never deleted; while the program database module exists, neither is a band
    // that details use.
    void TFacesBeforeDelete(db::DataSet &dataSet);
    // Requires name, length and width; a Cutting3 number below 0 becomes 1; the price defaults to 0.
    void TDSPBeforePost(db::DataSet &dataSet);
    // While the program database module exists, a material that details use is not deleted.
    void TDSPBeforeDelete(db::DataSet &dataSet);
    // The sheet price and the price per square metre set each other once per edit.
    void TDSPFPriceChange(db::Field &field);
    void TDSPFPricemChange(db::Field &field);

    // Fills the list with every band in name order, whatever filter the bands table has, and
    // leaves the table open, closed and filtered as it found it.
    void ReadFaceList(TPokrList &list);

    db::DataSource SFaces{&TFaces};
    db::DataSource SDSP{&TDSP};
    db::DataSource SSelectFace{&QFaces};

private:
    void CreateFields();
    void AttachRules();
    int RunStatement(const QString &sql, const QVariantMap &params = {});

    std::unique_ptr<TDataModuleTexts> languageTexts_; // last: gone before the data sets
};

extern TFaceData *FaceData;
