#pragma once
// Drawing files of the stand-in: one JSON document holding the layers, line types, text style,
// dictionaries, system variables, view and the entities of both spaces (solids and regions as
// OpenCASCADE BREP text with their face colours, extended data per application).
#include <QJsonObject>
#include <QString>
#include <functional>
#include <memory>
#include <stdexcept>

namespace acad {

class Application;
class Document;

class DrawingFileError : public std::runtime_error {
public:
    explicit DrawingFileError(const QString &text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString &Text() const { return text_; }

private:
    QString text_;
};

QJsonObject DrawingToJson(const Document &document);
// Fills a new, empty drawing. Raises DrawingFileError for a document that is not a drawing.
void DrawingFromJson(Document &document, const QJsonObject &json);

void SaveDrawing(const Document &document, const QString &path);
// Opens a drawing file as a new document of the application, which becomes the active one and
// takes the file's name.
std::shared_ptr<Document> OpenDrawing(Application &app, const QString &path);

// A new document of the application, filled by `fill` from the file at `path`: it becomes the
// active one and takes the file's name. When `fill` raises, the document is closed again and the
// one active before stays active.
std::shared_ptr<Document> AddDocumentFromFile(Application &app, const QString &path,
                                              const std::function<void(Document &)> &fill);

} // namespace acad
