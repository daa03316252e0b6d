// The rules of the program database's tables, unique article ids, the deletion checks of bands and
// materials, and the calculated fields of the statistics.
#include "data/database.h"
#include "data/rulehelpers.h"
#include "platform/win/sysutils.h"
#include "settings/messages.h"

using namespace rules;

// Each handler is a member function wrapped in a lambda that keeps this, so the module has to
// outlive any use of its data sets. The deletion checks for bands and sheets are not bound here:
// they guard tables of TFaceData, which calls them from its own handlers or gets them through the
// Install functions below.
void TDataBase::AttachRules()
{
    using Rule = void (TDataBase::*)(db::DataSet &);
    const auto bind = [this](Rule rule) { return [this, rule](db::DataSet &dataSet) { (this->*rule)(dataSet); }; };
    TDetails.BeforeInsert = bind(&TDataBase::TDetailsBeforeInsert);
    TDetails.AfterInsert = bind(&TDataBase::TDetailsAfterInsert);
    TDetails.BeforeEdit = bind(&TDataBase::TDetailsBeforeEdit);
    TDetails.BeforePost = bind(&TDataBase::TDetailsBeforePost);
    TDetails.AfterOpen = bind(&TDataBase::TDetailsAfterOpen);
    TUnits.BeforeInsert = bind(&TDataBase::TUnitsBeforeInsert);
    TUnits.AfterInsert = bind(&TDataBase::TUnitsAfterInsert);
    TUnits.BeforePost = bind(&TDataBase::TUnitsBeforePost);
    TUnits.BeforeDelete = bind(&TDataBase::TUnitsBeforeDelete);
    TZakaz.BeforeDelete = bind(&TDataBase::TZakazBeforeDelete);
    TDetTypes.BeforePost = bind(&TDataBase::TDetTypesBeforePost);
    TDetTypePokr.BeforeOpen = bind(&TDataBase::TDetTypePokrBeforeOpen);
    VUKromka.OnCalcFields = bind(&TDataBase::VUKromkaCalcFields);
    VZKromka.OnCalcFields = bind(&TDataBase::VZKromkaCalcFields);
    VUDSP.OnCalcFields = bind(&TDataBase::VUDSPCalcFields);
    VZDSP.OnCalcFields = bind(&TDataBase::VZDSPCalcFields);
}

// ---- details ----

void TDataBase::TDetailsBeforeInsert(db::DataSet &dataSet)
{
    db::PostPending(TUnits); // a new article gets its key before its first detail
    if (FBulkInsert)
        return;
    // Read in place: the cursor stays where it is, so nothing scrolls.
    const db::Field &number = F(dataSet, "FNum");
    // With no rows, or only null numbers, this stays 0 and the first detail gets 1. Numbers 1, 2
    // and 5 lead to 6, so gaps are not filled.
    MaxDetailNum = 0;
    for (int row = 0; row < dataSet.RecordCount(); ++row) {
        const QVariant value = number.ValueAt(row);
        if (!value.isNull() && value.toInt() > MaxDetailNum)
            MaxDetailNum = value.toInt();
    }
}

// Uses the maximum that TDetailsBeforeInsert took before the new row existed. Both skip their work
// under FBulkInsert, so a bulk insert gets no number here.
void TDataBase::TDetailsAfterInsert(db::DataSet &dataSet)
{
    if (FBulkInsert)
        return;
    F(dataSet, "FNum").SetAsInteger(MaxDetailNum + 1);
}

void TDataBase::TDetailsBeforeEdit(db::DataSet &)
{
    db::PostPending(TUnits);
}

// The order of steps matters: the test for an empty row counts filled fields, so it must come
// before the defaults, which would make an untouched row look filled. Under FBulkInsert neither
// the checks nor the defaults apply.
void TDataBase::TDetailsBeforePost(db::DataSet &dataSet)
{
    if (FBulkInsert)
        return;
    int filled = 0;
    for (const db::Field *field : dataSet.Fields())
        if (!field->IsNull())
            ++filled;
    // Article key and number alone make 2, so the row is dropped; one more value makes 3 and the
    // checks below decide. Abort follows Cancel because the post under way no longer has a row to
    // write.
    if (filled < 3) { // nothing typed: only the article key and the number
        dataSet.Cancel();
        win::Abort();
    }
    db::Field &length = F(dataSet, "Fx");
    db::Field &width = F(dataSet, "Fy");
    if (length.IsNull())
        Refuse(msg::ErrEnterDetailLength);
    if (width.IsNull())
        Refuse(msg::ErrEnterDetailWidth);
    if (F(dataSet, "FAmount").IsNull())
        Refuse(msg::ErrEnterDetailQuantity);

    DefaultTo(F(dataSet, "Fh"), 16);
    DefaultTo(F(dataSet, "Ftip"), 1);
    DefaultTo(F(dataSet, "FPovorot"), 2);
    DefaultTo(F(dataSet, "FRotated"), 2);
    DefaultTo(F(dataSet, "FLayer"), QStringLiteral("0"));
    for (const char *band : {"FPokr0", "FPokr1", "FPokr2", "FPokr3", "FPokr4"})
        DefaultTo(F(dataSet, band), 1);
    // FPokrLen0 and FPokrLen1 follow the length, FPokrLen2 and FPokrLen3 the width, both rounded
    // to whole numbers. A detail of 600.4 by 300 gets 600, 600, 300, 300 and 0. These are defaults
    // only: a length already stored is not worked out again when Fx or Fy changes.
    const int lengthBand = win::RoundToInt(length.AsFloat());
    const int widthBand = win::RoundToInt(width.AsFloat());
    DefaultTo(F(dataSet, "FPokrLen0"), lengthBand);
    DefaultTo(F(dataSet, "FPokrLen1"), lengthBand);
    DefaultTo(F(dataSet, "FPokrLen2"), widthBand);
    DefaultTo(F(dataSet, "FPokrLen3"), widthBand);
    DefaultTo(F(dataSet, "FPokrLen4"), 0);
    DefaultTo(F(dataSet, "FDSP"), 1);
}

void TDataBase::TDetailsAfterOpen(db::DataSet &dataSet)
{
    dataSet.SetIndexFieldNames(QStringLiteral("FUnits;FNum"));
}

// ---- articles and orders ----

void TDataBase::TUnitsBeforeInsert(db::DataSet &)
{
    // Posted before the check, so an order still being entered is stored by the time an article is
    // added to it.
    db::PostPending(TZakaz);
    if (!TZakaz.Active() || TZakaz.IsEmpty())
        Refuse(msg::ErrNoOrderForArticle);
}

void TDataBase::TUnitsAfterInsert(db::DataSet &dataSet)
{
    F(dataSet, "FAmount").SetAsInteger(1);
}

void TDataBase::TUnitsBeforePost(db::DataSet &dataSet)
{
    if (F(dataSet, "FName").IsNull())
        Refuse(msg::ErrEnterArticleCode);
    DefaultTo(F(dataSet, "UID"), 0);
}

// No is the default button, so a stray Enter deletes nothing. Abort leaves the handler before the
// deletion takes place, and the article stays.
void TDataBase::TUnitsBeforeDelete(db::DataSet &dataSet)
{
    if (!vcl::MessageYesNo(FormatMsg(msg::AskDeleteArticle, {F(dataSet, "FName").AsString()}), vcl::DefaultButton::No))
        win::Abort();
}

void TDataBase::TZakazBeforeDelete(db::DataSet &dataSet)
{
    if (!vcl::MessageYesNo(FormatMsg(msg::AskDeleteOrder, {F(dataSet, "FNum").AsString()}), vcl::DefaultButton::No))
        win::Abort();
}

// ---- detail types ----

void TDataBase::TDetTypesBeforePost(db::DataSet &dataSet)
{
    if (F(dataSet, "FName").IsNull())
        Refuse(msg::ErrEnterDetailType);
    // Empty codes become -1 here, whereas the band fields of a detail default to 1, so the two
    // sets of defaults cannot be shared.
    for (const char *code : {"FPlane", "FNapr", "FPokr0", "FPokr1", "FPokr2", "FPokr3", "FPokr4"})
        DefaultTo(F(dataSet, code), -1);
}

// The language goes in as a parameter before the query runs, so a change of language shows only
// once the data set is opened again.
void TDataBase::TDetTypePokrBeforeOpen(db::DataSet &)
{
    int language = 0;
    if (!win::TryStrToInt(LoadStr(msg::LanguageId), language))
        language = 1033; // a table without a readable identifier: the built-in English names
    TDetTypePokr.SetParam(QStringLiteral("pLCID"), language);
}

// ---- bands and materials that details use ----

int TDataBase::OpenCount(db::Query &check, int key)
{
    // Closed before the parameter changes, so the count is taken afresh for this key. The amount
    // is read before the second Close, which gives up the row.
    check.Close();
    check.SetParam(QStringLiteral("p"), key);
    check.Open();
    const int amount = check.FieldByName(QStringLiteral("FAmount")).AsInteger();
    check.Close();
    return amount;
}

// Key 1 is refused without a query: TDetailsBeforePost writes it into the empty band fields of
// details, so that row has to exist whether or not a detail uses it now.
void TDataBase::TFasesBeforeDelete(db::DataSet &dataSet)
{
    const int key = F(dataSet, "FKey").AsInteger();
    if (key == 1)
        Refuse(msg::ErrBandNotRemovable);
    if (OpenCount(CheckKromka, key) > 0)
        Refuse(msg::ErrBandInUse);
}

// Unlike bands, no material key is protected as such; only use by details stops the deletion.
void TDataBase::TDSPBeforeDelete(db::DataSet &dataSet)
{
    if (OpenCount(CheckDSP, F(dataSet, "FKey").AsInteger()) > 0)
        Refuse(msg::ErrMaterialInUse);
}

// Replaces the handler that TFaceData attached at creation. The lambda refers to dataBase, so
// RemoveBandsDeletionRule must run before that object goes.
void InstallBandsDeletionRule(TDataBase &dataBase, TFaceData &faceData)
{
    faceData.TFaces.BeforeDelete = [&dataBase](db::DataSet &dataSet) { dataBase.TFasesBeforeDelete(dataSet); };
}

// Puts back the handler from TFaceData::AttachRules, which asks the program database only while
// DataBase is set.
void RemoveBandsDeletionRule(TFaceData &faceData)
{
    faceData.TFaces.BeforeDelete = [&faceData](db::DataSet &dataSet) { faceData.TFacesBeforeDelete(dataSet); };
}

// The same lifetime rule holds as for bands: RemoveSheetsDeletionRule has to run before dataBase
// goes.
void InstallSheetsDeletionRule(TDataBase &dataBase, TFaceData &faceData)
{
    faceData.TDSP.BeforeDelete = [&dataBase](db::DataSet &dataSet) { dataBase.TDSPBeforeDelete(dataSet); };
}

void RemoveSheetsDeletionRule(TFaceData &faceData)
{
    faceData.TDSP.BeforeDelete = [&faceData](db::DataSet &dataSet) { faceData.TDSPBeforeDelete(dataSet); };
}

// ---- unique article ids ----

int TDataBase::NewUID()
{
    // The id is the key of a row inserted for this purpose and deleted again. The work is
    // committed only at the end, so a failure on the way commits none of it.
    db::Transaction transaction(ADOConnect);
    TUID.Open();
    TUID.First();
    while (!TUID.IsEmpty()) // left over from an interrupted earlier call
        TUID.Delete();
    TUID.Insert();
    TUID.FieldByName(QStringLiteral("Fnum")).SetAsInteger(-1);
    TUID.Post();
    // Read after Post, when the row has its key, and before Delete, which takes the row away.
    const int id = TUID.FieldByName(QStringLiteral("FKey")).AsInteger();
    TUID.Delete();
    TUID.Close();
    transaction.Commit();
    return id;
}

// ---- statistics ----

namespace {

void BandSums(db::DataSet &dataSet)
{
    F(dataSet, "FSumma").SetAsFloat(F(dataSet, "FPokrLen").AsFloat() * F(dataSet, "FPokrPrice").AsFloat());
}

// Turns the price of a whole sheet into one per square metre, with sides in millimetres, then
// multiplies by the amount. A sheet of 2800 by 1000 at 1400 gives 500; an amount of 3 makes 1500.
// A side of 0 gives price 0 instead of a division by zero.
void MaterialSums(db::DataSet &dataSet)
{
    const double width = F(dataSet, "DspWidth").AsFloat();
    const double height = F(dataSet, "DspHeight").AsFloat();
    const double price = width == 0 || height == 0 ? 0 : F(dataSet, "FPriceL").AsFloat() * 1000000 / width / height;
    F(dataSet, "FPrice").SetAsFloat(price);
    F(dataSet, "FSumma").SetAsFloat(price * F(dataSet, "FDspAmount").AsFloat());
}

} // namespace

void TDataBase::VUKromkaCalcFields(db::DataSet &dataSet)
{
    BandSums(dataSet);
}

void TDataBase::VZKromkaCalcFields(db::DataSet &dataSet)
{
    BandSums(dataSet);
}

void TDataBase::VUDSPCalcFields(db::DataSet &dataSet)
{
    MaterialSums(dataSet);
}

void TDataBase::VZDSPCalcFields(db::DataSet &dataSet)
{
    MaterialSums(dataSet);
}
