// JPEG reader of the image decoder, on libjpeg. Errors leave through longjmp from
// the error manager; the state it may jump over lives in a context the caller owns.
// Large images are decoded at a reduced scale close to the fitted size.
#include "platform/linux/image_internal.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE
#include <jpeglib.h>
#include <vector>

namespace image {

namespace {

// Decodes a JPEG from a byte source into rows of 32-bit pixels for a sink. DecodeJpeg hooks its
// callbacks into one context and calls ReadImage, which reads the header, picks a scale, then
// takes, converts and hands on one row at a time. libjpeg pulls its input through FillInput and
// SkipInput. A libjpeg error jumps back to the setjmp in ReadImage, and the context's result
// becomes the return value.
constexpr std::size_t kInputChunk = 16 * 1024;
constexpr int kMaxScans = 500;                         // progressive files with endless scans
constexpr long kMaxDecoderMemory = 512l * 1024 * 1024; // libjpeg's own working memory

// base comes first so that the pointer libjpeg hands back can be cast to the whole struct;
// SourceManager relies on the same layout.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

struct SourceManager {
    jpeg_source_mgr base;
    ByteSource* src;
    JOCTET* chunk;
};

struct JpegContext {
    ByteSource* src = nullptr;
    RowSink* sink = nullptr;
    jpeg_decompress_struct cinfo{};
    ErrorManager err{};
    SourceManager mgr{};
    jpeg_progress_mgr progress{};
    std::vector<JOCTET> chunk;
    std::vector<JSAMPLE> samples;
    std::vector<uint32_t> pixels;
    bool created = false;
    // Starts as corrupt, so a jump out of libjpeg reports that unless another code was set before.
    int result = kImageErrCorrupt;
};

void OnErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}
void OnMessage(j_common_ptr, int) {}
void OnOutputMessage(j_common_ptr) {}

void OnProgress(j_common_ptr cinfo) {
    // Scan 500 is still read; scan 501 ends the decoding with an error.
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        cinfo->err->error_exit(cinfo);
}

void InitSource(j_decompress_ptr) {}
void TermSource(j_decompress_ptr) {}

// The data ending inside the image is an error: a truncated file is not shown.
boolean FillInput(j_decompress_ptr cinfo) {
    auto* mgr = reinterpret_cast<SourceManager*>(cinfo->src);
    std::size_t n = mgr->src->Read(mgr->chunk, kInputChunk);
    if (n == 0)
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
    mgr->base.next_input_byte = mgr->chunk;
    mgr->base.bytes_in_buffer = n;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0)
        return;
    auto* mgr = reinterpret_cast<SourceManager*>(cinfo->src);
    std::size_t n = static_cast<std::size_t>(count);
    if (n <= mgr->base.bytes_in_buffer) {
        mgr->base.next_input_byte += n;
        mgr->base.bytes_in_buffer -= n;
        return;
    }
    // With 100 bytes buffered and a count of 5000, the source skips 4900; the emptied buffer makes
    // libjpeg call FillInput for its next byte.
    n -= mgr->base.bytes_in_buffer;
    mgr->base.bytes_in_buffer = 0;
    if (!mgr->src->Skip(n))
        cinfo->err->error_exit(reinterpret_cast<j_common_ptr>(cinfo));
}

// The smallest libjpeg scale (n/8) that still covers the fitted size.
unsigned ScaleNumerator(const jpeg_decompress_struct& cinfo, uint32_t maxW, uint32_t maxH) {
    uint32_t outW = 0, outH = 0;
    FitSize(cinfo.image_width, cinfo.image_height, maxW, maxH, &outW, &outH);
    // Sides round up as libjpeg rounds them. For a 4000x3000 image and a fitted size of 1000x750,
    // n = 1 gives 500x375, too small, and n = 2 gives 1000x750, so 2 is returned.
    for (unsigned n = 1; n < 8; ++n) {
        uint64_t w = (static_cast<uint64_t>(cinfo.image_width) * n + 7) / 8;
        uint64_t h = (static_cast<uint64_t>(cinfo.image_height) * n + 7) / 8;
        if (w >= outW && h >= outH)
            return n;
    }
    return 8;
}

void ConvertRow(JpegContext* c, uint32_t width, int components, bool adobe) {
    const JSAMPLE* s = c->samples.data();
    for (uint32_t x = 0; x < width; ++x, s += components) {
        uint32_t r, g, b;
        if (components == 4) { // CMYK; Adobe files store it inverted
            // Both forms end up as light rather than ink: Adobe samples of 200 with k 128 give 200
            // * 128 / 255 = 100, as do plain samples of 55 and 127 once inverted.
            uint32_t k = adobe ? s[3] : 255 - s[3];
            r = (adobe ? s[0] : 255 - s[0]) * k / 255;
            g = (adobe ? s[1] : 255 - s[1]) * k / 255;
            b = (adobe ? s[2] : 255 - s[2]) * k / 255;
        } else {
            r = s[0];
            g = s[1];
            b = s[2];
        }
        c->pixels[x] = 0xFF000000u | r << 16 | g << 8 | b;
    }
}

void ReadImage(JpegContext* c, uint32_t maxW, uint32_t maxH) {
    jpeg_decompress_struct* cinfo = &c->cinfo;
    // Set before the first libjpeg call, since creating the decompressor can fail too.
    if (setjmp(c->err.jump))
        return; // c->result says why
    jpeg_create_decompress(cinfo);
    c->created = true;
    // These fields are set after jpeg_create_decompress because it clears the struct, keeping err.
    cinfo->mem->max_memory_to_use = kMaxDecoderMemory;
    cinfo->src = &c->mgr.base;
    cinfo->progress = &c->progress;
    jpeg_read_header(cinfo, TRUE);

    // Checked before jpeg_start_decompress allocates for the image; the 64-bit product cannot
    // overflow.
    if (static_cast<uint64_t>(cinfo->image_width) * cinfo->image_height > kImageMaxPixels) {
        c->result = kImageErrTooLarge;
        return;
    }
    // libjpeg has no conversion from CMYK or YCCK to RGB, so those come out as CMYK for
    // ConvertRow.
    bool cmyk = cinfo->jpeg_color_space == JCS_CMYK || cinfo->jpeg_color_space == JCS_YCCK;
    cinfo->out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    cinfo->scale_num = ScaleNumerator(*cinfo, maxW, maxH);
    cinfo->scale_denom = 8;
    jpeg_start_decompress(cinfo);

    int components = cinfo->output_components;
    if (components != (cmyk ? 4 : 3))
        return;
    int begun = c->sink->Begin(cinfo->output_width, cinfo->output_height);
    if (begun != kImageOk) {
        c->result = begun;
        return;
    }
    c->samples.resize(static_cast<std::size_t>(cinfo->output_width) * components);
    c->pixels.resize(cinfo->output_width);
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = c->samples.data();
        if (jpeg_read_scanlines(cinfo, &row, 1) != 1)
            return;
        ConvertRow(c, cinfo->output_width, components, cinfo->saw_Adobe_marker);
        c->sink->AddRow(c->pixels.data());
    }
    // Reads on to the end of the image, so an error there still leaves the result corrupt although
    // every row was delivered.
    jpeg_finish_decompress(cinfo);
    c->result = kImageOk;
}

} // namespace

int DecodeJpeg(ByteSource& src, RowSink& sink) {
    if (!JpegLibraryLoaded())
        return kImageErrNoLibrary;
    JpegContext c;
    c.src = &src;
    c.sink = &sink;
    // jpeg_std_error fills in the defaults, so the handlers below must be set after it.
    c.cinfo.err = jpeg_std_error(&c.err.base);
    c.err.base.error_exit = OnErrorExit;
    c.err.base.emit_message = OnMessage;
    c.err.base.output_message = OnOutputMessage;
    c.chunk.resize(kInputChunk);
    c.mgr.base.init_source = InitSource;
    c.mgr.base.fill_input_buffer = FillInput;
    c.mgr.base.skip_input_data = SkipInput;
    c.mgr.base.resync_to_restart = jpeg_resync_to_restart;
    c.mgr.base.term_source = TermSource;
    c.mgr.src = &src;
    c.mgr.chunk = c.chunk.data();
    c.progress.progress_monitor = OnProgress;
    // An exception, such as a failed resize in ReadImage, must also release the decompressor
    // before it goes on to the caller.
    try {
        ReadImage(&c, sink.MaxWidth(), sink.MaxHeight());
    } catch (...) {
        if (c.created)
            jpeg_destroy_decompress(&c.cinfo);
        throw;
    }
    if (c.created)
        jpeg_destroy_decompress(&c.cinfo);
    return c.result;
}

} // namespace image
