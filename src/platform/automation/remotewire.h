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
    kHello = 1, // both ways at once when connected (the server's from its greeting thread): protocol version
    kCall = 2,  // client -> server: call id, released ids, object id, kind, member, arguments
    kReply = 3, // server -> client: call id, ok, then result and arguments after the call, or the error text
    kAlive = 4, // server -> client while a call waits for the server's user
    kReady = 5, // server -> client once the thread that serves calls has taken the connection
};

inline constexpr quint32 kProtocolVersion = 3;
inline constexpr quint32 kRootId = 0;
inline constexpr quint32 kNullObjectId = 0xffffffffu;
// No honest message comes near this; a larger length means a broken or hostile peer.
inline constexpr quint32 kMaxFrameBytes = 64u * 1024u * 1024u;
// A server keeps at most this many bytes of messages received and not yet served and of answers
// not yet read, over all its connections together; a message still arriving counts with the
// length it announced. What would go beyond first drops the clients that have left answers unread
// the longest; a message that still does not fit drops its connection.
inline constexpr qint64 kMaxBufferedBytes = kMaxFrameBytes;

// A message that breaks the wire's rules: the peer is out of step or hostile.
class MalformedMessage : public AutomationError {
public:
    MalformedMessage();
};

using ObjectToId = std::function<quint32(const Object &)>;
using IdToObject = std::function<Object(quint32)>;

// Raises "Type mismatch." for a value that cannot cross.
void WriteValue(QDataStream &out, const QVariant &value, const ObjectToId &toId);
// Raises an AutomationError on malformed input.
QVariant ReadValue(QDataStream &in, const IdToObject &toObject);

void WriteValues(QDataStream &out, const QVariantList &values, const ObjectToId &toId);
QVariantList ReadValues(QDataStream &in, const IdToObject &toObject);

// A text as QDataStream writes it, and a list of ids; every count is checked against the bytes
// left in the message before anything is allocated (QDataStream's own readers reserve what a
// peer announces). Raise an AutomationError on malformed input.
QString ReadString(QDataStream &in);
QList<quint32> ReadIds(QDataStream &in);

// The payload of a message that is its type alone (kAlive, kReady).
QByteArray Signal(MessageType type);
// The hello's payload.
QByteArray Hello();

// The payload with its length in front.
QByteArray Frame(const QByteArray &payload);
// Takes one whole payload from the front of `buffer`; false while it is incomplete. Raises on a
// length beyond kMaxFrameBytes.
bool TakeFrame(QByteArray &buffer, QByteArray &payload);
// Where the message still arriving starts in `buffer`, and its announced length (0 while its
// length has not arrived); -1 when the buffer ends with a whole message.
qsizetype PartialFrame(const QByteArray &buffer, quint32 &length);

// The reply timeout in force (kReplyTimeoutMs unless a test shortened it), and the interval of
// the server's signs of life, well inside it.
int ReplyTimeout();
int AliveInterval();
// The message timeout in force (kMessageTimeoutMs unless a test shortened it).
int MessageTimeout();
// The greeting timeout in force (kGreetingTimeoutMs unless a test shortened it).
int GreetingTimeout();

// A stream over a payload with the version both sides use.
void SetUp(QDataStream &stream);
// Raises when the stream ran short or read garbage.
void CheckStatus(const QDataStream &stream);

} // namespace ax::wire
