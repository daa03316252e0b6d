#pragma once
// The settings dialog: every value of the settings record the user edits, on six tab pages.
// Made for one showing: creation copies the record into the controls, "Ok" checks the list of
// excluded thicknesses and copies the controls back, "Cancel" leaves the record alone; the
// caller writes kd.ini afterwards either way. The two database paths of kd.ini [path] are read
// here and written at once on "Ok" when the user chose another existing file.
#include "platform/vcl/dialogs.h"
#include "settings/htmlform.h"

#include <QHash>
#include <array>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace vcl {
class RadioGroup;
class SpinEdit;
}

// The line template with its placeholders "%k%" (k = column value code 2..29) shown by name,
// and back: names are matched without regard to case, the lowest code of a name wins, and a
// "%text%" that is no name stays as typed. names are the 30 column value names in code order.
QString TemplateCodesToNames(const QString &lineTemplate, const QStringList &names);
QString TemplateNamesToCodes(const QString &lineTemplate, const QStringList &names);

class TForm3 : public THtmlForm {
    Q_OBJECT
public:
    static constexpr int XlsItemCount = 20;
    static constexpr int TableColumnCount = 26;

    explicit TForm3(QWidget *parent = nullptr);
    ~TForm3() override;

    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr, *TabSheet2 = nullptr, *TabSheet3 = nullptr, *TabSheet4 = nullptr,
            *TabSheet5 = nullptr, *TabSheet6 = nullptr;
    QPushButton *Button1 = nullptr; // "Ok"
    QPushButton *Button2 = nullptr; // "Cancel"

    // "General"
    QCheckBox *CheckBox1 = nullptr, *CheckBox7 = nullptr;
    QFrame *ColorPanel0 = nullptr;
    QCheckBox *AutoTextureCheck = nullptr, *CheckNotifyEmptyDetailType = nullptr, *TypePokr = nullptr,
              *CheckBox10 = nullptr;
    QComboBox *ComboBox24 = nullptr;
    QCheckBox *isSortByGroup = nullptr, *isSortByLayer = nullptr;
    QComboBox *ComboBox21 = nullptr;
    vcl::SpinEdit *DeltaEdit = nullptr, *SpinEdit1 = nullptr, *SpinEdit2 = nullptr;
    QLineEdit *Edit3 = nullptr;
    vcl::SpinEdit *SpinEdit4 = nullptr;
    // "Microsoft Excel": the column of each export item and its label (the item's heading).
    QCheckBox *CheckBox4 = nullptr, *IsExcelPorkColor = nullptr;
    std::array<QComboBox *, XlsItemCount> XlsColumn{};
    std::array<QLabel *, XlsItemCount> XlsLabel{};
    // "Cutting programs"
    QComboBox *ComboBox6 = nullptr, *ComboBox9 = nullptr, *ComboBox22 = nullptr;
    QCheckBox *CheckBox9 = nullptr, *CheckBox6 = nullptr;
    QLineEdit *DplPath = nullptr, *woody_mdb = nullptr;
    QPushButton *Button5 = nullptr, *Button6 = nullptr;
    // "AutoCad"
    vcl::SpinEdit *SpinEdit3 = nullptr;
    QCheckBox *CheckBox2 = nullptr, *CheckBox3 = nullptr, *CheckBox5 = nullptr, *ForceTxtShx = nullptr,
              *CheckBox8 = nullptr;
    vcl::RadioGroup *NoteStyleRadioGroup = nullptr;
    QLineEdit *TemplateEdit = nullptr;
    QPushButton *Button4 = nullptr;
    // "AutoCAD tables"
    vcl::SpinEdit *SpinEditTitle = nullptr, *SpinEditCaption = nullptr, *SpinEditRows = nullptr;
    std::array<QComboBox *, TableColumnCount> cValue{};
    std::array<vcl::SpinEdit *, TableColumnCount> eWidth{};
    std::array<QLineEdit *, TableColumnCount> eCaption{};
    std::array<QComboBox *, TableColumnCount> cAllign{};
    // "Data"
    QLineEdit *kortelo_db = nullptr, *face_db = nullptr, *Edit1 = nullptr;
    QPushButton *Button7 = nullptr, *Button8 = nullptr, *Button3 = nullptr;

    // The one file dialog of the path buttons.
    vcl::FileDialogOptions OpenDialog1;

    // The highlight colour chosen so far; the record gets it on "Ok".
    int ChosenColor() const { return chosenColor_; }

    void FormCreate();
    void FormShow() override;
    void FormDestroy();
    // "Ok": false (the dialog stays open, the record unchanged) while the thickness list is wrong.
    bool Button1Click();
    void Button2Click();
    void CheckBox10Click();
    void ColorPanel0Click();
    // Leaving a spin edit: its messages, then its value bound to its range.
    void SpinEdit1Exit(vcl::SpinEdit &spinEdit);
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void Button6Click();
    void Button7Click();
    void Button8Click();
    void LoadMainDbPath();
    void LoadFacesDbPath();
    void SaveMainDbPath();
    void SaveFacesDbPath();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void CreateComponents();
    QWidget *CreateGeneralPage();
    QWidget *CreateExcelPage();
    QWidget *CreateCuttingPage();
    QWidget *CreateAutoCadPage();
    QWidget *CreateTablesPage();
    QWidget *CreateDataPage();
    vcl::SpinEdit *NewSpinEdit(QWidget *parent, const char *name, int low, int high, bool withMessages);
    void PaintColorPanel();

    // A list the user chooses from: a value that is no item shows the first item and is kept
    // unless the user picks one.
    void ShowChoice(QComboBox *combo, int value);
    void ShowChoice(vcl::RadioGroup *group, int value);
    int Choice(const QComboBox *combo) const;
    int Choice(const vcl::RadioGroup *group) const;
    // The value of a spin edit as "Ok" reads it: its lower limit when it holds no number.
    static int Value(const vcl::SpinEdit *spinEdit);

    // Parses the excluded-thickness list into hight[1..19]; false after its messages when wrong.
    bool ParseExcludedThicknesses(std::array<int, 21> &hight);
    void CopyControlsToRecord(const std::array<int, 21> &hight);
    void SaveSawyerPath();
    void SaveTableColumns();
    void SaveTemplate();
    void LoadDbPath(QLineEdit *edit, QString &loaded, const QString &key, const QString &fileName);
    void SaveDbPath(QLineEdit *edit, const QString &loaded, const QString &key);
    QString ChooseFile(int filterIndex, const QString &startFolder);

    int chosenColor_ = 0;
    QString mainDbPathLoaded_;
    QString facesDbPathLoaded_;
    QString templateShown_;
    QHash<const QObject *, int> keptChoices_;
    bool inExit_ = false;
};
