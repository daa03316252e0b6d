#include "acadhost/mesher.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <algorithm>

namespace acadhost {

Mesher::Mesher(QObject *parent) : QObject(parent)
{
    // One core stays for serving calls.
    workers_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

Mesher::~Mesher()
{
    workers_.clear();
    workers_.waitForDone();
}

// Safe across threads: a worker gets the solid's shape, which never changes in place (a change
// of a solid makes a new shape, and the section the host serves leaves its solid as it was), and
// writes the triangles into copies of its own (Triangulate). So a shape a worker reads is only
// read on the host's thread as well, and nothing a worker writes is seen by another thread but
// the finished mesh, handed over under madeLock_.
void Mesher::Prepare(const QList<acad::Shape> &solids)
{
    QList<acad::Shape> missing;
    for (const acad::Shape &solid : solids)
        if (!meshes_.contains(Key(solid)) && !waiting_.contains(Key(solid)))
            missing.append(solid);
    if (missing.size() <= kMeshAtOnce) {
        for (const acad::Shape &solid : missing)
            meshes_.insert(Key(solid), Entry{solid, std::make_shared<const SolidMesh>(MeshSolid(solid))});
        return;
    }
    if (waiting_.isEmpty())
        asked_ = 0;
    asked_ += int(missing.size());
    for (const acad::Shape &solid : missing) {
        waiting_.insert(Key(solid), solid);
        workers_.start([this, solid] {
            std::shared_ptr<const SolidMesh> mesh;
            try {
                mesh = std::make_shared<const SolidMesh>(MeshSolid(solid));
            } catch (...) {
                mesh = std::make_shared<const SolidMesh>(); // drawn as nothing rather than end the host
            }
            QMutexLocker lock(&madeLock_);
            made_.append(Made{Key(solid), mesh});
            if (!takePosted_) {
                takePosted_ = true;
                QMetaObject::invokeMethod(this, &Mesher::TakeMade, Qt::QueuedConnection);
            }
        });
    }
}

const SolidMesh *Mesher::Find(const acad::Shape &solid) const
{
    const auto it = meshes_.constFind(Key(solid));
    return it == meshes_.constEnd() ? nullptr : it->mesh.get();
}

void Mesher::KeepOnly(const QSet<const void *> &used)
{
    for (auto it = meshes_.begin(); it != meshes_.end();) {
        if (used.contains(it.key()))
            ++it;
        else
            it = meshes_.erase(it);
    }
}

void Mesher::Finish()
{
    if (waiting_.isEmpty())
        return;
    workers_.waitForDone();
    TakeMade();
}

void Mesher::TakeMade()
{
    QList<Made> made;
    {
        QMutexLocker lock(&madeLock_);
        made.swap(made_);
        takePosted_ = false;
    }
    if (made.isEmpty())
        return;
    for (const Made &m : std::as_const(made))
        meshes_.insert(m.key, Entry{waiting_.take(m.key), m.mesh});
    emit Arrived();
    if (waiting_.isEmpty())
        emit AllArrived(asked_);
}

} // namespace acadhost
