// Error exit, marker skippers and decoder options shared by the JPEG wrappers.
#include "gfx/image/jpeg_common.h"

namespace jpeg_detail {
namespace {

void JumpBack(j_common_ptr cinfo) {
    // The cast relies on `pub`, which InitJumpErrors hands to libjpeg, being at the start of
    // JumpErrorManager.
    auto* err = reinterpret_cast<JumpErrorManager*>(cinfo->err);
    // libjpeg does not allow error_exit to return. The wrapper must have called setjmp on `jump`
    // beforehand, and no destructors run on the way back.
    longjmp(err->jump, 1);
}

void Silent(j_common_ptr) {}

// Reads one byte of the marker segment; false when the source has none.
bool MarkerByte(j_decompress_ptr cinfo, int* value) {
    jpeg_source_mgr* src = cinfo->src;
    if (src->bytes_in_buffer == 0 && !src->fill_input_buffer(cinfo)) return false;
    if (src->bytes_in_buffer == 0) return false;
    *value = *src->next_input_byte++;
    --src->bytes_in_buffer;
    return true;
}

boolean SkipMarker(j_decompress_ptr cinfo) {
    int hi = 0;
    int lo = 0;
    if (!MarkerByte(cinfo, &hi) || !MarkerByte(cinfo, &lo)) return FALSE;
    // The segment length includes its own two bytes: 00 10 means 16, so 14 are left to skip.
    long length = (hi << 8 | lo) - 2;
    if (length > 0) cinfo->src->skip_input_data(cinfo, length);
    return TRUE;
}

}  // namespace

jpeg_error_mgr* InitJumpErrors(JumpErrorManager* err) {
    // jpeg_std_error fills in every handler, so the two replacements must come after it.
    jpeg_error_mgr* pub = jpeg_std_error(&err->pub);
    pub->error_exit = JumpBack;
    pub->output_message = Silent;
    return pub;
}

void InstallMarkerSkippers(j_decompress_ptr cinfo) {
    jpeg_set_marker_processor(cinfo, JPEG_COM, SkipMarker);
    jpeg_set_marker_processor(cinfo, JPEG_APP0 + 12, SkipMarker);
}

DecodeOptions& Options() {
    static DecodeOptions options;
    return options;
}

// Belongs between jpeg_read_header, which resets these fields to defaults, and
// jpeg_start_decompress, which uses them. Zero or unknown options leave the defaults.
void ApplyDecodeOptions(j_decompress_ptr cinfo) {
    const DecodeOptions& o = Options();
    if (o.colours != 0) {
        cinfo->quantize_colors = TRUE;
        cinfo->desired_number_of_colors = o.colours;
    }
    switch (o.dctMethod) {
        case 1: cinfo->dct_method = JDCT_ISLOW; break;
        case 2: cinfo->dct_method = JDCT_IFAST; break;
        case 3: cinfo->dct_method = JDCT_FLOAT; break;
        default: break;
    }
    switch (o.dither) {
        case 1: cinfo->dither_mode = JDITHER_FS; break;
        case 2: cinfo->dither_mode = JDITHER_NONE; break;
        case 3: cinfo->dither_mode = JDITHER_ORDERED; break;
        default: break;
    }
    // Comes after the switches, so this flag overrides the chosen DCT method and dither mode.
    if (o.flags & 1) {
        cinfo->two_pass_quantize = FALSE;
        cinfo->dither_mode = JDITHER_ORDERED;
        if (!cinfo->quantize_colors) cinfo->desired_number_of_colors = 216;
        cinfo->dct_method = JDCT_IFAST;
        cinfo->do_fancy_upsampling = FALSE;
    }
    if (o.flags & 2) cinfo->out_color_space = JCS_GRAYSCALE;
    if (o.flags & 4) cinfo->do_fancy_upsampling = FALSE;
    if (o.flags & 8) cinfo->two_pass_quantize = FALSE;
    // The option counts thousands of bytes: 500 allows 500000.
    if (o.memory != 0) cinfo->mem->max_memory_to_use = static_cast<long>(o.memory) * 1000L;
}

}  // namespace jpeg_detail

// Stores the values unchecked; they take effect at the next ApplyDecodeOptions.
void SetJpegDecodeOptions(int colours, int dctMethod, int dither, int flags, int memory) {
    jpeg_detail::DecodeOptions& o = jpeg_detail::Options();
    o.colours = colours;
    o.dctMethod = dctMethod;
    o.dither = dither;
    o.flags = flags;
    o.memory = memory;
}
