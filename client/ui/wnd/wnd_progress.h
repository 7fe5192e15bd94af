// The progress bar (kind 7): a value inside a range shown as a partly revealed picture, with an
// optional text. Values are signed 32-bit, unsigned 32-bit or unsigned 64-bit (the mode of the
// last setter called), set once or bound to live variables that the bar reads every frame.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "client/ui/wnd/wnd_base.h"
#include "client/ui/wnd/wnd_bound_value.h"

// Progress bar styles.
enum WndProgressStyle : uint32_t {
    kProgressStyleHorizontal = 0x20000,
    kProgressStyleReversed = 0x40000,
    kProgressStyleTextValue = 0x80000,
    kProgressStyleTextValueMax = 0x100000,
    kProgressStyleTextPercent = 0x200000,
};

// Value modes.
enum WndProgressMode : int32_t {
    kProgressModeSigned = 2,
    kProgressModeUnsigned = 16,
    kProgressMode64 = 32,
};

class CWndProgress : public CWndBase {
public:
    bool Create(const WndDefinition& definition, WndHandle parentHandle, uint32_t extraStyle) override;
    void Draw() override;
    // Base processing, the bar icon's animation, then the bound values.
    void Process() override;

    // Setters, each setting its mode.
    void SetPos(int32_t v);
    void SetRange(int32_t min, int32_t max);
    void SetPosUnsigned(uint32_t v);
    void SetRangeUnsigned(uint32_t min, uint32_t max);
    void SetPos64(uint64_t v);
    void SetRange64(uint64_t min, uint64_t max);
    // Bind operations: tokens of WndBoundNumber records (0 stops following). A live binding is
    // applied at once (both for a range).
    void BindPos(uint32_t token);
    void BindRange(uint32_t minToken, uint32_t maxToken);
    void BindPosUnsigned(uint32_t token);
    void BindRangeUnsigned(uint32_t minToken, uint32_t maxToken);
    void BindPos64(uint32_t token);
    void BindRange64(uint32_t minToken, uint32_t maxToken);

    // The text the bar shows by its text style and mode (empty without a text style).
    std::string BarText() const;

    // Fields, in the order of the design. The 32-bit modes keep their values in the low 32 bits.
    uint64_t minimum = 0;
    uint32_t minBinding = 0;
    uint64_t maximum = 100;
    uint32_t maxBinding = 0;
    uint64_t value = 100;
    uint32_t valueBinding = 0;
    std::unique_ptr<CIconShape> barIcon;  // "picon"
    int32_t barX = 0, barY = 0, barWidth = 0, barHeight = 0;
    int32_t mode = kProgressModeSigned;

private:
    // The clamped value stored and the bar recomputed, in the current mode.
    void ApplyValue(uint64_t v);
    void ApplyRange(uint64_t min, uint64_t max);
    void UpdateBar();
    // The bound number of that token in the mode's type; false when there is none.
    bool ReadBound(uint32_t token, uint64_t* out) const;
};
