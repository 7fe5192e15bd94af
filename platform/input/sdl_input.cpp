// SDL events into the input layer's message entry points: a key event becomes the virtual key
// with its scan code and extended flag, Ctrl+C and Ctrl+V the copy and paste characters, a
// text-input event typed text, mouse events mouse messages with their button flags, window
// focus changes acquisition, and controller arrival or removal a device change.
#include <SDL.h>

#include "platform/input/dxinput.h"
#include "platform/input/input_state.h"
#include "platform/input/key_table.h"

namespace {

uint32_t g_buttons = 0;  // the mouse-button flags of the last button events

uint32_t MouseLParam(int x, int y) {
    return static_cast<uint32_t>(static_cast<uint16_t>(x)) | static_cast<uint32_t>(static_cast<uint16_t>(y)) << 16;
}

uint32_t FlagsFromState(uint32_t state) {
    uint32_t mk = 0;
    if (state & SDL_BUTTON_LMASK) mk |= kMkLButton;
    if (state & SDL_BUTTON_RMASK) mk |= kMkRButton;
    if (state & SDL_BUTTON_MMASK) mk |= kMkMButton;
    return mk;
}

uint32_t FlagOfButton(Uint8 button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return kMkLButton;
        case SDL_BUTTON_RIGHT: return kMkRButton;
        case SDL_BUTTON_MIDDLE: return kMkMButton;
        default: return 0;
    }
}

void OnKey(const SDL_KeyboardEvent& key, bool down) {
    VirtualKeyInfo k = ScancodeToVirtualKey(key.keysym.scancode);
    if (k.vk == 0) return;
    // Windows reports Print Screen by its release alone, and the key state reads every Print
    // Screen message as one press; SDL reports the press too, which would make one press two.
    if (down && key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) return;
    const uint32_t lParam = KeyMessageLParam(k);
    const bool alt = (key.keysym.mod & KMOD_ALT) != 0;
    if (!down) {
        OnKeyMessage(k.vk, lParam, 0);
        return;
    }
    // With Alt held (or F10) the window system sends system keys, which queue no edit key.
    const bool systemKey = alt || k.vk == 0x79;
    if (!systemKey) OnEditKeyMessage(k.vk, lParam);
    OnKeyMessage(k.vk, lParam, 1);
    if ((key.keysym.mod & KMOD_CTRL) && !alt) {
        if (k.vk == 'C') OnCharMessage(0x03, lParam);
        if (k.vk == 'V') OnCharMessage(0x16, lParam);
    }
}

}  // namespace

int InputHandleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            OnKey(e.key, e.type == SDL_KEYDOWN);
            return 1;
        case SDL_TEXTINPUT:
            if (IsImeComposing()) {
                SetImeComposing(false);
                SetImeResultFlag(true);
            }
            AppendTypedText(e.text.text);
            return 1;
        case SDL_TEXTEDITING:
            if (GetUtf8TextMode()) {
                SetImeComposing(e.edit.text[0] != '\0');
                ClearImeResultFlag();
            }
            return 1;
        case SDL_MOUSEMOTION:
            OnMouseMessage(FlagsFromState(e.motion.state), MouseLParam(e.motion.x, e.motion.y));
            return 1;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (e.type == SDL_MOUSEBUTTONDOWN) {
                g_buttons |= FlagOfButton(e.button.button);
            } else {
                g_buttons &= ~FlagOfButton(e.button.button);
            }
            OnMouseMessage(g_buttons, MouseLParam(e.button.x, e.button.y));
            return 1;
        case SDL_MOUSEWHEEL: {
            int delta = e.wheel.y * 120;
            if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
            OnMouseWheelMessage(static_cast<uint32_t>(static_cast<uint16_t>(delta)) << 16);
            return 1;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                g_buttons = 0;
                InputSetAcquire(e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED);
                return 1;
            }
            return 0;
        case SDL_JOYDEVICEADDED:
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEADDED:
        case SDL_CONTROLLERDEVICEREMOVED:
            return 2;
        default:
            return 0;
    }
}

bool InputEventNeedsTick(const SDL_Event& e) {
    const InputRaw& r = Raw();
    // A button or key changed since the tick whose new state differs once more.
    const auto buttonFlips = [&r](int b, bool down) { return r.buttonChanged[b] && (r.mouseMessage[b] != 0) != down; };
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const VirtualKeyInfo k = ScancodeToVirtualKey(e.key.keysym.scancode);
            if (k.vk == 0) return false;
            const bool printScreen = e.key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN;
            if (printScreen && e.type == SDL_KEYDOWN) return false;  // OnKey ignores it
            const int code = KeyMessageCode(k.vk, KeyMessageLParam(k));
            const bool down = e.type == SDL_KEYDOWN || printScreen;
            return r.keyChanged[code] && ((r.keys[code] & 0x80) != 0) != down;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const uint32_t flag = FlagOfButton(e.button.button);
            const int b = flag == kMkLButton ? 0 : flag == kMkRButton ? 1 : flag == kMkMButton ? 2 : -1;
            return b >= 0 && buttonFlips(b, e.type == SDL_MOUSEBUTTONDOWN);
        }
        case SDL_MOUSEMOTION: {
            const uint32_t flags = FlagsFromState(e.motion.state);
            return buttonFlips(0, flags & kMkLButton) || buttonFlips(1, flags & kMkRButton) ||
                   buttonFlips(2, flags & kMkMButton);
        }
        default:
            return false;
    }
}
