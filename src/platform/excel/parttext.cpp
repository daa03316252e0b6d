#include "platform/excel/parttext.h"

namespace excel::ooxml {

QString PartText::Decode(const QByteArray &piece)
{
    if (!decoder_.isValid())
        decoder_ = QStringDecoder(QStringDecoder::encodingForData(piece, u'<').value_or(QStringDecoder::Utf8));
    return decoder_.decode(piece);
}

} // namespace excel::ooxml
