#pragma once
// "Detail properties": the dialog an import shows for each solid it reads while asking per
// detail. The user checks the band and banded length of each edge, the material, the grain and
// the type; the import reads the controls after the dialog closes. The dialog changes neither
// the detail nor the drawing.
#include "details/detlist.h"
#include "details/dettypes.h"
#include "details/importwindows.h"
#include "settings/htmlform.h"

#include <QPoint>

#include <array>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;

namespace vcl {
class DBLookupComboBox;
}

class TForm2 : public THtmlForm, public TDetailDialog {
    Q_OBJECT
public:
    // Loads the detail types.
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

    // TDetailDialog
    void FillBandCombos(const TPokrList &bands) override;
    void SetCurrentDetail(tDet *detail) override;
    int ShowModal() override;
    int Step() const override { return FStep; }
    bool SkipDetail() const override;
    int EdgeBandPosition(int edge) const override;
    QString EdgeLengthText(int edge) const override;
    QString TypeText() const override;

    int DetailIndex() const { return FDetailIndex; }
    TDetTypes &DetTypes() const { return *FDetTypes; }

    // Controls, by their component names.
    std::array<QFrame *, 5> TorPanel{};     // TorPanel0, 1, 2, 4, 5: edges 0..4
    std::array<QLineEdit *, 5> ELen{};      // ELen0..ELen4
    std::array<QComboBox *, 5> CBLenEdge{}; // CBLen0..CBLen4
    QComboBox *CBLen = nullptr;             // the current band
    vcl::DBLookupComboBox *DBLookupComboBox1 = nullptr;
    QComboBox *TypeComboBox = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *RadioButton2 = nullptr;
    QCheckBox *CheckBox1 = nullptr; // "Interrupt the process"
    QCheckBox *CheckBox2 = nullptr; // "Skip a detail"
    QLabel *LayerLabel = nullptr;
    QPushButton *Button1 = nullptr; // "Next>>"
    QPushButton *Button2 = nullptr; // "<<Back"
    QToolBar *ToolSet1 = nullptr;
    QToolBar *ToolSet2 = nullptr;

    // Handlers, as the controls call them.
    void FormShow() override;
    bool FormCloseQuery();
    // The result becomes the grain direction or the interruption; the detail index steps on.
    void FormClose() override;
    void Button1Click();
    void Button2Click();
    void TypeComboBoxSelect(int index);
    void TorPanelClick(int edge);
    void ToggleEdgeBand(int edge);
    void SetAllEdgeBands(int key);
    void ApplyTypeBandRule(int edge, int rule);
    void StorePreviousDetail();
    bool IsSameAsPrevious() const;

    // Never closes on Escape or the window's close box: only through its two buttons.
    void reject() override {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    // Position of a band key in the band list; -1 without a list.
    int PositionOfKey(int key) const;
    bool InsideCombo(const QComboBox *combo, int position) const;
    // The band key in a column of the working record TmpDSP; 1 when it holds none.
    int WorkingRecordBand(const QString &field) const;
    void CloseDialog();

    tDet *FCurDetail = nullptr;
    std::unique_ptr<tDet> FPrevDetail;
    std::unique_ptr<TDetTypes> FDetTypes;
    const TPokrList *FBands = nullptr;
    int FStep = 1;
    int FDetailIndex = 0;
    // Where the dialog was when it last closed: the next detail opens it there.
    std::optional<QPoint> FShownAt;
};
