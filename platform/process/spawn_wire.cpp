/*
 * Turns a start plan into one length-prefixed frame and back. Decoding works on the front of a
 * buffer that may hold part of a frame or several, and reports the bytes used so that the caller
 * can step to the next. The flag bits and the order of the strings must agree in both directions.
 */
#include "platform/process/spawn_wire.h"

#include <cstring>

namespace plandrel {

namespace {

constexpr std::uint8_t kVisible = 1;
constexpr std::uint8_t kCapture = 2;

// The NUL is the only separator, so a text must hold none; an empty one still takes its byte.
void AppendText(std::string& frame, const std::string& text) {
    frame.append(text);
    frame.push_back('\0');
}

}  // namespace

std::string EncodeSpawnRequest(const SpawnPlan& plan) {
    std::string frame(sizeof(std::uint32_t), '\0');
    frame.push_back(static_cast<char>((plan.visible ? kVisible : 0) | (plan.capture ? kCapture : 0)));
    AppendText(frame, plan.executable);
    AppendText(frame, plan.workingDirectory);
    for (const auto& argument : plan.argv) AppendText(frame, argument);
    // The length leaves out its own four bytes: "/bin/ls", "/" and the one argument "ls" give 1 +
    // 8 + 2 + 3 = 14 in a frame of 18.
    const auto length = static_cast<std::uint32_t>(frame.size() - sizeof(std::uint32_t));
    std::memcpy(frame.data(), &length, sizeof length);
    return frame;
}

FrameState DecodeSpawnRequest(std::string_view bytes, DecodedRequest& decoded) {
    std::uint32_t length = 0;
    if (bytes.size() < sizeof length) return FrameState::Incomplete;
    std::memcpy(&length, bytes.data(), sizeof length);
    // Checked before waiting for the body, or a bad length could keep the caller gathering bytes
    // in vain. The flags need at least one byte.
    if (length < 1 || length > kLongestSpawnFrame) return FrameState::Broken;
    if (bytes.size() - sizeof length < length) return FrameState::Incomplete;
    std::string_view body = bytes.substr(sizeof length, length);
    const auto flags = static_cast<std::uint8_t>(body.front());
    body.remove_prefix(1);
    std::vector<std::string> texts;
    while (!body.empty()) {
        const auto end = body.find('\0');
        if (end == std::string_view::npos) return FrameState::Broken;
        texts.emplace_back(body.substr(0, end));
        body.remove_prefix(end + 1);
    }
    if (texts.size() < 3) return FrameState::Broken;  // executable, folder, argv[0]
    decoded.plan.visible = (flags & kVisible) != 0;
    decoded.plan.capture = (flags & kCapture) != 0;
    decoded.plan.executable = std::move(texts[0]);
    decoded.plan.workingDirectory = std::move(texts[1]);
    decoded.plan.argv.assign(std::make_move_iterator(texts.begin() + 2), std::make_move_iterator(texts.end()));
    decoded.used = sizeof length + length;
    return FrameState::Complete;
}

}  // namespace plandrel
