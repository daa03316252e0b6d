#include "app/program.h"

#include "app/mainwindow.h"
#include "cad/wlocklayers.h"
#include "catalogs/editfaces.h"
#include "catalogs/wcadcolors.h"
#include "catalogs/wdettypeedit.h"
#include "catalogs/wdspedit.h"
#include "catalogs/wlinetypesel.h"
#include "catalogs/wselectface.h"
#include "data/database.h"
#include "data/facedata.h"
#include "details/importdialogs.h"
#include "details/wtodrawing.h"
#include "details/wsetgrouppokr.h"
#include "details/wnopokr.h"
#include "settings/wlanguage.h"
#include "ui/wsetpokr.h"
#include "ui/wsettypepokr.h"
#include "ui/wstat.h"

#include "platform/vcl/forms.h"
#include "platform/vcl/guard.h"

TApplication::TApplication(int &argc, char **argv) : win::Application<QApplication>(argc, argv) {}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        vcl::ShowException(std::current_exception());
        return false;
    }
}

template <class T, class... Args>
void TProgram::Create(T *&global, Args &&...args)
{
    global = new T(std::forward<Args>(args)...);
    destroy_.push_back([&global] {
        T *object = global;
        global = nullptr;
        delete object;
    });
}

TProgram::TProgram()
{
    DataBase = nullptr;
    FaceData = nullptr;
    Create(Form1);
    vcl::SetMainForm(Form1);
    Create(FaceData);
    Create(DataBase, *FaceData);
    Create(WCADColors);
    Create(WDSPEdit);
    Create(WSetPokr);
    Create(WStat);
    Create(WLineTypeSel);
    Create(WLockLayers);
    Create(WToDrawing);
    Create(WSetGroupPokr);
    Create(WDetTypeEdit);
    Create(WSetTypePokr);
    Create(EditFaces);
    Create(WSelectFace);
    Create(WNoPokr);
    // The windows an import shows are the program's own from here on.
    SetImportWindows(&ImportDialogs());
    destroy_.push_back([] { SetImportWindows(nullptr); });
    Create(WLanguage);
}

TProgram::~TProgram()
{
    while (!destroy_.empty()) {
        const std::function<void()> destroy = std::move(destroy_.back());
        destroy_.pop_back();
        destroy();
    }
}

int TProgram::Run()
{
    // The loop ends when the main window closes, not when its last window does: while the main
    // window is hidden, closing a dialog must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(Form1, &TForm1::Closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    Form1->show();
    const int status = QApplication::exec();
    // A program that could not open its bands and sheets did not run: whoever started it is told.
    return Form1->FacesDatabaseFailed() ? 1 : status;
}
