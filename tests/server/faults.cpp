/*
 * Builds the faulty traffic a test server can send: sealed datagrams, most with one deliberate
 * defect, and text messages that are malformed, mistyped or extreme. Enum values select the case,
 * and the lists and name functions let a test loop over the cases and label its failures. Datagram
 * faults draw on the caller's send counter, so faulty and ordinary traffic can share one sequence.
 * A separate count tells the test how many of the bodies sent should still be accepted. Hello
 * replies are only listed and named here.
 */
#include "tests/server/faults.h"

#include <openssl/rand.h>

namespace test_server {

namespace {

// Kept by hand: a new fault needs an entry here as well as its switch cases, or loops over
// all_udp_faults() pass it by.
constexpr UdpFault UDP_FAULTS[] = {
    UdpFault::Replay,     UdpFault::SwapCounters, UdpFault::FlipBit,  UdpFault::WrongSession,
    UdpFault::OldSession, UdpFault::Short59,      UdpFault::Odd61,    UdpFault::Long1401,
    UdpFault::Long1404,   UdpFault::Largest1388,  UdpFault::Padding0, UdpFault::Padding17,
    UdpFault::EmptyBody,
};

constexpr HelloReply HELLO_REPLIES[] = {
    HelloReply::Welcome,      HelloReply::WithoutUdp,   HelloReply::Key94Hex,
    HelloReply::Key98Hex,     HelloReply::SessionZero,  HelloReply::WithoutPort,
    HelloReply::VersionError, HelloReply::AccountError, HelloReply::Silence,
};

// Oversized and InvalidUtf8 are not in this list, although they have names and messages below. A
// loop over all_hostile_texts() therefore does not send them; a test has to ask for them directly.
constexpr HostileText SURVIVABLE_TEXTS[] = {
    HostileText::NotJson,         HostileText::TruncatedJson, HostileText::Empty,
    HostileText::JsonArray,       HostileText::JsonString,    HostileText::JsonNumber,
    HostileText::JsonNull,        HostileText::NoType,        HostileText::TypeNotText,
    HostileText::UnknownType,     HostileText::DeepNesting,   HostileText::HugeNumbers,
    HostileText::WrongTypes,      HostileText::MissingFields, HostileText::ControlChars,
    HostileText::FormatAndMarkup,
};

// Balanced brackets, so the result is valid JSON and only its depth is unusual: nested(2) is [[]].
std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

} // namespace

// The span views a constant array that lives as long as the program, so callers may keep it.
std::span<const UdpFault> all_udp_faults() {
    return UDP_FAULTS;
}

const char* udp_fault_name(UdpFault f) {
    switch (f) {
    case UdpFault::Replay:
        return "replay";
    case UdpFault::SwapCounters:
        return "swapped counters";
    case UdpFault::FlipBit:
        return "flipped bit";
    case UdpFault::WrongSession:
        return "wrong session";
    case UdpFault::OldSession:
        return "old session";
    case UdpFault::Short59:
        return "59 bytes";
    case UdpFault::Odd61:
        return "61 bytes";
    case UdpFault::Long1401:
        return "1401 bytes";
    case UdpFault::Long1404:
        return "1404 bytes";
    case UdpFault::Largest1388:
        return "1388 bytes";
    case UdpFault::Padding0:
        return "padding 0";
    case UdpFault::Padding17:
        return "padding 17";
    case UdpFault::EmptyBody:
        return "empty body";
    }
    // Reached only by a value that no case names. Leaving out a default lets compilers warn when
    // an enumerator has no case.
    return "?";
}

// Returns the datagrams in the order to send them: two for SwapCounters, otherwise one, or none
// when Replay has no last_sent or OldSession has no old keys. `next` moves on by the number of
// current-session counters used, so Replay and OldSession leave it alone.
std::vector<Bytes> fault_datagrams(UdpFault f, const SessionKeys& k, uint64_t& next,
                                   std::span<const uint8_t> body, const Bytes* last_sent,
                                   const SessionKeys* old) {
    // Has to live until the function returns, because an empty body is replaced by a view of it.
    const Bytes keepalive{2};
    if (body.empty()) body = keepalive;
    uint8_t iv[IV_BYTES];
    RAND_bytes(iv, IV_BYTES);
    std::vector<Bytes> out;
    switch (f) {
    case UdpFault::Replay:
        if (last_sent) out.push_back(*last_sent);
        break;
    case UdpFault::SwapCounters:
        // The higher counter goes first. With next at 5, the datagrams carry 6 and then 5, and
        // next becomes 7.
        out.push_back(seal(k, next + 1, iv, body));
        out.push_back(seal(k, next, iv, body));
        next += 2;
        break;
    case UdpFault::FlipBit:
        out.push_back(seal(k, next++, iv, body));
        // No retag() follows, so the datagram still carries the tag made for the unchanged bytes.
        out.back()[HEADER_BYTES + IV_BYTES] ^= 0x10; // the first ciphertext byte
        break;
    case UdpFault::WrongSession:
        out.push_back(seal(k, next++, iv, body));
        out.back()[3] ^= 0x01;
        // Must come after the header byte is changed: the tag then matches the altered bytes, and
        // the session is the only thing wrong.
        retag(k, out.back());
        break;
    case UdpFault::OldSession:
        // Uses the current counter without advancing it, since this datagram belongs to the other
        // session.
        if (old) out.push_back(seal(*old, next, iv, body));
        break;
    case UdpFault::Short59:
        // Uses the one-byte keepalive whatever body was passed, because the size must be known: it
        // pads to one 16-byte block and seals to 60 bytes, and dropping one leaves 59.
        out.push_back(seal(k, next++, iv, keepalive));
        out.back().pop_back();
        break;
    case UdpFault::Odd61:
        out.push_back(seal(k, next++, iv, keepalive));
        // One byte more than the 60 of a sealed keepalive, so the ciphertext is no longer whole
        // blocks.
        out.back().push_back(0);
        break;
    case UdpFault::Long1401: {
        Bytes big(body.begin(), body.end());
        // Bringing the body to MAX_BODY fixes the sealed size at 1388, whatever the caller passed;
        // zeros then extend the datagram to 1401.
        big.resize(MAX_BODY, 0);
        out.push_back(seal(k, next++, iv, big));
        out.back().resize(1401, 0);
        break;
    }
    case UdpFault::Long1404: {
        Bytes plain = pkcs7_pad(body);
        // 1360 bytes are 85 blocks, one more than the largest regular datagram holds, which gives
        // 1388 + 16 = 1404. The plaintext is built by hand so that its block count can be set
        // directly.
        plain.resize(1360, 0);
        plain.back() = 16;
        out.push_back(seal_plaintext(k, k.session, next++, iv, plain));
        break;
    }
    case UdpFault::Largest1388: {
        // A well-formed datagram at the size limit, there to show that the limit itself is still
        // accepted.
        Bytes big(body.begin(), body.end());
        big.resize(MAX_BODY, 0);
        out.push_back(seal(k, next++, iv, big));
        break;
    }
    case UdpFault::Padding0:
    case UdpFault::Padding17: {
        Bytes plain = pkcs7_pad(body);
        // A keepalive pads to 16 bytes, where a padding length of 17 would also exceed the
        // plaintext. With at least 32 bytes, the value is wrong only because it lies outside 1 to
        // 16.
        if (plain.size() < 32) plain.resize(32, 0);
        plain.back() = f == UdpFault::Padding0 ? 0 : 17;
        out.push_back(seal_plaintext(k, k.session, next++, iv, plain));
        break;
    }
    case UdpFault::EmptyBody:
        // Passes an empty body on purpose, going round the keepalive substitution above. Padding
        // still adds a full block, so the datagram has an ordinary size.
        out.push_back(seal(k, next++, iv, {}));
        break;
    }
    return out;
}

// How many of the sent bodies the receiver should take. SwapCounters sends two but counts one; the
// || binds before the ?:, so both named faults give 1 and the rest 0.
int fault_bodies_kept(UdpFault f) {
    return f == UdpFault::SwapCounters || f == UdpFault::Largest1388 ? 1 : 0;
}

std::span<const HelloReply> all_hello_replies() {
    return HELLO_REPLIES;
}

const char* hello_reply_name(HelloReply r) {
    switch (r) {
    case HelloReply::Welcome:
        return "welcome";
    case HelloReply::WithoutUdp:
        return "welcome without udp";
    case HelloReply::Key94Hex:
        return "key of 94 hex";
    case HelloReply::Key98Hex:
        return "key of 98 hex";
    case HelloReply::SessionZero:
        return "session 0";
    case HelloReply::WithoutPort:
        return "udp without port";
    case HelloReply::VersionError:
        return "version error";
    case HelloReply::AccountError:
        return "account error";
    case HelloReply::Silence:
        return "silence";
    }
    return "?";
}

std::span<const HostileText> all_hostile_texts() {
    return SURVIVABLE_TEXTS;
}

const char* hostile_text_name(HostileText h) {
    switch (h) {
    case HostileText::NotJson:
        return "not JSON";
    case HostileText::TruncatedJson:
        return "truncated JSON";
    case HostileText::Empty:
        return "empty";
    case HostileText::JsonArray:
        return "array";
    case HostileText::JsonString:
        return "string";
    case HostileText::JsonNumber:
        return "number";
    case HostileText::JsonNull:
        return "null";
    case HostileText::NoType:
        return "no type";
    case HostileText::TypeNotText:
        return "type not text";
    case HostileText::UnknownType:
        return "unknown type";
    case HostileText::DeepNesting:
        return "deep nesting";
    case HostileText::HugeNumbers:
        return "huge numbers";
    case HostileText::WrongTypes:
        return "wrong types";
    case HostileText::MissingFields:
        return "missing fields";
    case HostileText::ControlChars:
        return "control characters";
    case HostileText::FormatAndMarkup:
        return "format and markup";
    case HostileText::Oversized:
        return "oversized";
    case HostileText::InvalidUtf8:
        return "invalid UTF-8";
    }
    return "?";
}

// Each string is one complete message to send. A kind may give several, and a value that no case
// names gives none.
std::vector<std::string> hostile_messages(HostileText h) {
    switch (h) {
    case HostileText::NotJson:
        return {"hello there", "t=welcome"};
    case HostileText::TruncatedJson:
        return {R"({"t":"welcome","id":7,"name":"Tes)", R"({"t":"lobby")"};
    case HostileText::Empty:
        // A list holding one empty message, not an empty list, so something is still sent.
        return {""};
    case HostileText::JsonArray:
        // Valid JSON with a welcome object inside, but the root is an array and so has no type of
        // its own.
        return {R"(["welcome",{"t":"welcome"}])"};
    case HostileText::JsonString:
        return {R"("welcome")"};
    case HostileText::JsonNumber:
        return {"42"};
    case HostileText::JsonNull:
        return {"null"};
    case HostileText::NoType:
        return {R"({"id":7,"name":"Tester"})"};
    case HostileText::TypeNotText:
        return {R"({"t":5})", R"({"t":["lobby"]})", R"({"t":null})"};
    case HostileText::UnknownType:
        return {R"({"t":"no_such_message","x":1})"};
    case HostileText::DeepNesting:
        // The same depth is tried at the root, inside a lobby's rules and in a chat field, so the
        // nesting also sits under otherwise ordinary messages.
        return {nested(100000), R"({"t":"lobby","id":1,"rules":)" + nested(100000) + "}",
                R"({"t":"chat","from":8,"name":"x","text":"y","team":)" + nested(100000) + "}"};
    case HostileText::HugeNumbers:
        // All are valid JSON; the trouble starts when they become integers. -9223372036854775809
        // is one below the int64 minimum, 18446744073709551616 is one above the uint64 maximum,
        // and 1e19 fits uint64 but not int64.
        return {
            R"({"t":"joined","lobby":1e308})",
            R"({"t":"joined","lobby":-9223372036854775809})",
            R"({"t":"reward","credits":-1e300,"kills":18446744073709551616,"won":true})",
            R"({"t":"match_found","queue":"casual","name":"Casual","total":2,"accept_in":1e308})",
            R"({"t":"queue_status","waiting":1e19})",
            R"({"t":"accept_status","accepted":-1e19})",
        };
    case HostileText::WrongTypes:
        // Message types used elsewhere here, with fields of the wrong JSON kind. The lobbies list
        // mixes a number, a string and null with an object whose own fields are mistyped.
        return {
            R"({"t":"joined","lobby":"1"})",
            R"({"t":"lobbies","lobbies":[1,"x",null,{"id":"2","name":5}],"online":"many"})",
            R"({"t":"lobby","id":"1","name":[],"players":"none","rules":5})",
            R"({"t":"reward","credits":"5","kills":[],"won":"yes"})",
            R"({"t":"chat","from":"8","name":5,"text":[],"team":"yes"})",
            R"({"t":"match_found","queue":1,"name":{},"total":"2","accept_in":"soon"})",
            R"({"t":"match_start","rules":"tdm","map":7})",
        };
    case HostileText::MissingFields:
        return {
            R"({"t":"joined"})",
            R"({"t":"reward","credits":5})",
            R"({"t":"queue","waiting":2})",
            R"({"t":"match_start","rules":{"mode":"tdm"}})",
            R"({"t":"ping","rtt":12})",
        };
    case HostileText::ControlChars:
        return {
            R"({"t":"chat","from":8,"name":"a\u0000b","text":"line\u0000\u0001\u001b[31mred\r\n","team":false})"};
    case HostileText::FormatAndMarkup:
        // Printf conversions, brace placeholders, and square and angle bracket tags: text that
        // would change if it were used as a format string or rendered as markup.
        return {
            R"({"t":"chat","from":8,"name":"%s%n%x{0}","text":"[b]bold[/b] <i>x</i> &amp; %d {name} {} %%","team":false})",
            R"({"t":"lobbies","lobbies":[{"id":9,"name":"%n%n[color=red]x[/color]","mode":"%s","map":"{map}","players":1,"max":2,"phase":"<b>"}],"online":1})",
        };
    case HostileText::Oversized:
        // 1 << 20 is 1048576 characters of text in an otherwise regular chat message, so size is
        // the only oddity.
        return {R"({"t":"chat","from":8,"name":"x","team":false,"text":")" + std::string(1 << 20, 'x') +
                "\"}"};
    case HostileText::InvalidUtf8:
        // An ordinary literal, because the \x escapes must become real bytes. 0xFF and 0xFE never
        // occur in UTF-8, and 0xC3 needs a continuation byte but is followed by 0x28.
        return {"{\"t\":\"chat\",\"from\":8,\"name\":\"x\",\"text\":\"\xff\xfe\xc3\x28\",\"team\":false}"};
    }
    return {};
}

} // namespace test_server
