#pragma once
// One short-lived connection to the running AutoCAD, made at the start of a drawing command and
// freed at its end: the active drawing and its model space, the layer states recorded when it was
// made, and the services every drawing command shares.
#include "cad/layers.h"
#include "platform/automation/automation.h"

#include <QString>
#include <memory>

inline const QString AcadProgId = QStringLiteral("AutoCAD.Application");
// From this version on AutoCAD loads AutoLISP files only from its trusted folders.
inline const QString TrustedPathsVersion = QStringLiteral("19.1s (LMS Tech)");
inline constexpr int CommandPollMs = 200;
// A command that keeps AutoCAD busy longer than this is given up as failed.
inline constexpr int CommandWaitLimitMinutes = 20;

// AutoCAD versions are compared as text: true when version sorts before reference.
bool VersionBefore(const QString &version, const QString &reference);

// The error AutoCAD raises for a prompt the user ended with Escape.
inline const QString UserCancelledText = QStringLiteral("User cancelled the input");
// True when the failure is the user's Escape at a prompt, not a fault.
bool IsUserCancel(const std::exception &failure);

class TAbstrAcadObj {
public:
    // Attaches to the running AutoCAD and records the layers. On failure it shows its one message
    // and raises the silent abort.
    TAbstrAcadObj();
    virtual ~TAbstrAcadObj();
    TAbstrAcadObj(const TAbstrAcadObj &) = delete;
    TAbstrAcadObj &operator=(const TAbstrAcadObj &) = delete;

    void ReadLayers();
    void RestoreLayerStates();
    void RestoreLayerLocks();
    void AskUnlockLayers();
    QString GetAcadVersion() const;
    void BringAcadToFront();
    // Plain send: AutoCAD runs the texts in order.
    void SendCommand(const QString &text);
    // Sends and waits, polling every 200 ms, until AutoCAD is idle; raises an AutoCAD error after
    // CommandWaitLimitMinutes. The program's windows stay painted meanwhile; the user's input to
    // them waits until AutoCAD is idle.
    void SendCommandAndWait(const QString &text);
    void SetWorldUcs();
    void EnsureLineTypeLoaded(int number);
    // Puts a file of the program's folder where AutoCAD may load it. Callers pass mode 2 with
    // overwrite set; mode 3 is the pass over every support folder that extends the trusted folders.
    void CopyToSupportPath(const QString &fileName, int mode = 2, bool overwrite = true);
    bool IsTrustedPath(const QString &folder);
    void AddTrustedPath(const QString &folder);

    ax::Object FAcad;
    ax::Object FDoc;
    ax::Object FModelSpace;
    std::unique_ptr<TLayers> FLayers;
    std::unique_ptr<TLayers> FSavedLayers;
    // Display coordinates to world: rows 0..2 an affine map, row 3 = (0, 0, 0, 1); see ComputeCsMatrix.
    double FMatrix[4][4] = {};

private:
    // One walk over the support folders; true when a folder took the file.
    bool CopyPass(const QString &source, const QString &fileName, bool onlyTrusted, bool overwrite,
                  bool addTrusted);
    bool FLayerOverflowShown = false;
};
