#pragma once
// The meshes of the solids the picture shows. A few new solids are meshed at once; a drawing that
// brings many (opening a large one) is meshed on worker threads, so that the host goes on serving
// programs meanwhile, and the picture shows those solids as boxes until their meshes are there.
#include "acadhost/tessellation.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <memory>

namespace acadhost {

class Mesher : public QObject {
    Q_OBJECT
public:
    explicit Mesher(QObject *parent = nullptr);
    // Waits for the workers.
    ~Mesher() override;

    // Makes sure each of these shapes has its mesh or is being meshed.
    void Prepare(const QList<acad::Shape> &solids);
    // The mesh of a shape; null while it is being made.
    const SolidMesh *Find(const acad::Shape &solid) const;
    // Forgets the meshes of shapes not among these (gone or changed).
    void KeepOnly(const QSet<const void *> &used);
    // Waits until every mesh asked for is there.
    void Finish();

    // Shapes whose meshes are being made, and how many were asked for since none was.
    int Waiting() const { return int(waiting_.size()); }
    int Asked() const { return asked_; }

    // More solids this many may wait for the workers; fewer are meshed at once.
    static constexpr int kMeshAtOnce = 32;

signals:
    // Meshes came from the workers.
    void Arrived();
    // The last mesh asked for came: `count` solids were meshed on the workers since none waited.
    void AllArrived(int count);

private:
    struct Made {
        const void *key;
        std::shared_ptr<const SolidMesh> mesh;
    };
    struct Entry {
        acad::Shape keep; // keeps the key (the shape's address) from being reused
        std::shared_ptr<const SolidMesh> mesh;
    };
    static const void *Key(const acad::Shape &solid) { return &solid.Native(); }
    void TakeMade();

    QHash<const void *, Entry> meshes_;
    QHash<const void *, acad::Shape> waiting_;
    int asked_ = 0;
    QThreadPool workers_;
    QMutex madeLock_; // guards made_ and takePosted_, which the workers fill
    QList<Made> made_;
    bool takePosted_ = false;
};

} // namespace acadhost
