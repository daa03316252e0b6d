#pragma once
// The messages between an automation client and a server in another process: frames of a
// 32-bit length and a QDataStream payload. Values carry a tag of their kind; object references
// travel as ids that the server hands out per connection.
#include "platform/automation/automation.h"

#include <QByteArray>
#include <QDataStream>
#include <functional>

namespace ax::wire {

enum MessageType : quint8 {
    kHello = 1, // server -> client once accepted: protocol version
    kCall = 2,  // client -> server: call id, released ids, object id, kind, member, arguments
    kReply = 3, // server -> client: call id, ok, then result and arguments after the call, or the error text
    kAlive = 4, // server -> client while a call waits for the server's user
};

inline constexpr quint32 kProtocolVersion = 1;
inline constexpr quint32 kRootId = 0;
inline constexpr quint32 kNullObjectId = 0xffffffffu;
// No honest message comes near this; a larger length means a broken or hostile peer.
inline constexpr quint32 kMaxFrameBytes = 64u * 1024u * 1024u;

using ObjectToId = std::function<quint32(const Object &)>;
using IdToObject = std::function<Object(quint32)>;

// Raises "Type mismatch." for a value that cannot cross.
void WriteValue(QDataStream &out, const QVariant &value, const ObjectToId &toId);
// Raises an AutomationError on malformed input.
QVariant ReadValue(QDataStream &in, const IdToObject &toObject);

void WriteValues(QDataStream &out, const QVariantList &values, const ObjectToId &toId);
QVariantList ReadValues(QDataStream &in, const IdToObject &toObject);

// The payload with its length in front.
QByteArray Frame(const QByteArray &payload);
// Takes one whole payload from the front of `buffer`; false while it is incomplete. Raises on a
// length beyond kMaxFrameBytes.
bool TakeFrame(QByteArray &buffer, QByteArray &payload);

// The reply timeout in force (kReplyTimeoutMs unless a test shortened it), and the interval of
// the server's signs of life, well inside it.
int ReplyTimeout();
int AliveInterval();

// A stream over a payload with the version both sides use.
void SetUp(QDataStream &stream);
// Raises when the stream ran short or read garbage.
void CheckStatus(const QDataStream &stream);

} // namespace ax::wire
