/*
 * Encodes pictures and sound into byte vectors and writes such vectors to disk. The BMP, WAV and
 * cursor encoders append each field by hand through the small helpers at the top, so the order of
 * the calls is the file layout. JPEG and MP3 go through libjpeg and LAME, whose output is gathered
 * in the same kind of vector and whose errors become exceptions. Nothing is kept between calls.
 */
#include "formats.h"

#include <QImage>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>
#include <lame/lame.h>

namespace {

// Low byte first, whatever the byte order of the machine: 0x1234 goes out as 34 12.
void Put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
void PutTag(Bytes& b, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(tag[i]));
}

// The 40-byte information header shared by BMP files and cursor images.
void PutInfoHeader(Bytes& b, int width, int height, int bits, uint32_t imageSize)
{
    Put32(b, 40);
    Put32(b, uint32_t(width));
    Put32(b, uint32_t(height)); // positive: rows run bottom-up
    Put16(b, 1);
    Put16(b, uint32_t(bits));
    Put32(b, 0); // BI_RGB
    Put32(b, imageSize);
    Put32(b, 2835); // 72 dpi
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
}

} // namespace

Bytes EncodeBMP(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int w = image.width(), h = image.height();
    // Rounds a row up to a multiple of four bytes: a width of 5 needs 15 bytes, 15 + 3 = 18, and
    // clearing the low two bits leaves 16, so one byte of padding follows each row.
    const uint32_t stride = (uint32_t(w) * 3 + 3) & ~3u;
    const uint32_t imageSize = stride * uint32_t(h);
    Bytes b;
    b.reserve(54 + imageSize);
    b.push_back('B');
    b.push_back('M');
    Put32(b, 54 + imageSize);
    Put32(b, 0);
    Put32(b, 54);
    PutInfoHeader(b, w, h, 24, imageSize);
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            b.push_back(uint8_t(qBlue(row[x])));
            b.push_back(uint8_t(qGreen(row[x])));
            b.push_back(uint8_t(qRed(row[x])));
        }
        for (uint32_t pad = uint32_t(w) * 3; pad < stride; ++pad)
            b.push_back(0);
    }
    return b;
}

Bytes EncodeWAV(const std::vector<int16_t>& samples, int sampleRate)
{
    const uint32_t dataSize = uint32_t(samples.size() * 2);
    Bytes b;
    b.reserve(44 + dataSize);
    PutTag(b, "RIFF");
    // The RIFF size counts what follows these first eight bytes: the 44-byte header less 8, plus
    // the samples. For 1000 samples the data is 2000 bytes and this field is 2036.
    Put32(b, 36 + dataSize);
    PutTag(b, "WAVE");
    PutTag(b, "fmt ");
    Put32(b, 16);
    Put16(b, 1); // PCM
    Put16(b, 1); // mono
    Put32(b, uint32_t(sampleRate));
    Put32(b, uint32_t(sampleRate) * 2);
    Put16(b, 2);
    Put16(b, 16);
    PutTag(b, "data");
    Put32(b, dataSize);
    for (int16_t s : samples)
        Put16(b, uint16_t(s));
    return b;
}

namespace {

// mgr must stay the first member: libjpeg hands back a pointer to it, and JpegErrorExit casts that
// to the whole struct to reach the jump target and the message buffer. VectorDest relies on the
// same layout.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg expects this handler not to return. The text is formatted while cinfo is still intact;
// longjmp then resumes at the setjmp in EncodeJPEG, which turns the message into an exception.
void JpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// A destination that grows a vector, so no temporary file is needed.
struct VectorDest {
    jpeg_destination_mgr mgr;
    Bytes* out;
    uint8_t buffer[4096];
};

void DestInit(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDest*>(cinfo->dest);
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = sizeof d->buffer;
}

// libjpeg calls this when the buffer is full, so all 4096 bytes are taken whatever free_in_buffer
// says. TRUE tells it to go on instead of suspending.
boolean DestEmpty(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDest*>(cinfo->dest);
    d->out->insert(d->out->end(), d->buffer, d->buffer + sizeof d->buffer);
    d->mgr.next_output_byte = d->buffer;
    d->mgr.free_in_buffer = sizeof d->buffer;
    return TRUE;
}

void DestTerm(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDest*>(cinfo->dest);
    // Only the filled part is left to copy: with 4000 bytes still free, 96 go out.
    d->out->insert(d->out->end(), d->buffer, d->buffer + (sizeof d->buffer - d->mgr.free_in_buffer));
}

} // namespace

Bytes EncodeJPEG(const QImage& source, int quality)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    if (image.isNull() || image.width() == 0 || image.height() == 0)
        throw std::runtime_error("EncodeJPEG: empty picture");
    Bytes out;
    jpeg_compress_struct cinfo;
    JpegError err;
    VectorDest dest;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        throw std::runtime_error(std::string("EncodeJPEG: ") + err.message);
    }
    jpeg_create_compress(&cinfo);
    dest.out = &out;
    dest.mgr.init_destination = DestInit;
    dest.mgr.empty_output_buffer = DestEmpty;
    dest.mgr.term_destination = DestTerm;
    cinfo.dest = &dest.mgr;
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set before; they overwrite quality and
    // sampling, so those are set after.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    // Full-resolution chroma: the sky's soft colour steps would band otherwise.
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Runs DestTerm, so out is complete only from here on.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return out;
}

Bytes EncodeCursor(const QImage& source, int hotX, int hotY)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    if (w < 1 || w > 256 || h < 1 || h > 256 || hotX < 0 || hotX >= w || hotY < 0 || hotY >= h)
        throw std::runtime_error("EncodeCursor: bad size or hot spot");
    // One bit per pixel, rounded up to whole 32-bit words: 32 pixels take 4 bytes and 33 take 8.
    const uint32_t maskStride = ((uint32_t(w) + 31) / 32) * 4;
    const uint32_t xorSize = uint32_t(w * h * 4), andSize = maskStride * uint32_t(h);
    const uint32_t resSize = 40 + xorSize + andSize;
    Bytes b;
    // Directory: reserved, type 2 (cursor), one image.
    Put16(b, 0);
    Put16(b, 2);
    Put16(b, 1);
    // The size fields are single bytes, in which 0 stands for 256.
    b.push_back(uint8_t(w == 256 ? 0 : w));
    b.push_back(uint8_t(h == 256 ? 0 : h));
    b.push_back(0); // no palette
    b.push_back(0);
    Put16(b, uint32_t(hotX));
    Put16(b, uint32_t(hotY));
    Put32(b, resSize);
    // The image starts after the 6-byte directory header and its one 16-byte entry.
    Put32(b, 22);
    // The image's height counts the colour rows and the mask rows.
    PutInfoHeader(b, w, 2 * h, 32, xorSize + andSize);
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // A hidden pixel gets zero colour here and a set bit in the mask below; drawing by
            // AND, then XOR, leaves the screen as it was there.
            const bool shown = qAlpha(row[x]) >= 128;
            b.push_back(shown ? uint8_t(qBlue(row[x])) : 0);
            b.push_back(shown ? uint8_t(qGreen(row[x])) : 0);
            b.push_back(shown ? uint8_t(qRed(row[x])) : 0);
            b.push_back(shown ? 255 : 0);
        }
    }
    for (int y = h - 1; y >= 0; --y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        Bytes mask(maskStride, 0);
        for (int x = 0; x < w; ++x)
            if (qAlpha(row[x]) < 128)
                mask[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
        b.insert(b.end(), mask.begin(), mask.end());
    }
    return b;
}

Bytes EncodeMP3(const std::vector<int16_t>& samples, int sampleRate, int kbps, const std::string& title)
{
    lame_global_flags* gf = lame_init();
    if (!gf)
        throw std::runtime_error("EncodeMP3: lame_init failed");
    struct Closer {
        lame_global_flags* gf;
        ~Closer() { lame_close(gf); }
    } closer{gf};
    lame_set_in_samplerate(gf, sampleRate);
    lame_set_out_samplerate(gf, sampleRate);
    lame_set_num_channels(gf, 1);
    lame_set_mode(gf, MONO);
    lame_set_brate(gf, kbps);
    lame_set_quality(gf, 2);
    // A constant bit rate stream needs no Info frame, and without one nothing has to be
    // patched at the start once the stream is complete.
    lame_set_bWriteVbrTag(gf, 0);
    // The tag is set up before lame_init_params, which completes the settings; version 2 alone
    // puts nothing after the audio.
    id3tag_init(gf);
    id3tag_v2_only(gf);
    id3tag_set_title(gf, title.c_str());
    if (lame_init_params(gf) < 0)
        throw std::runtime_error("EncodeMP3: bad parameters");

    Bytes out;
    const size_t chunk = 8192;
    // LAME's stated worst case for n samples is 1.25 n + 7200 bytes, here 17440 for a full chunk.
    // The flush reuses the same buffer.
    std::vector<unsigned char> buf(chunk * 5 / 4 + 7200);
    for (size_t pos = 0; pos < samples.size(); pos += chunk) {
        const int n = int(std::min(chunk, samples.size() - pos));
        // Mono: the right channel is ignored.
        const int got = lame_encode_buffer(gf, samples.data() + pos, samples.data() + pos, n, buf.data(), int(buf.size()));
        if (got < 0)
            throw std::runtime_error("EncodeMP3: encoding failed");
        out.insert(out.end(), buf.begin(), buf.begin() + got);
    }
    // The encoder holds samples back between calls; without this the end of the sound would be
    // lost.
    const int got = lame_encode_flush(gf, buf.data(), int(buf.size()));
    if (got < 0)
        throw std::runtime_error("EncodeMP3: flush failed");
    out.insert(out.end(), buf.begin(), buf.begin() + got);
    return out;
}

void WriteFileAtomically(const std::string& path, const Bytes& data)
{
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        throw std::runtime_error("cannot write " + tmp);
    const bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose stands first so that the file is closed even after a short write. It also writes out
    // what stdio still buffers, so its result counts as much as fwrite's.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(tmp.c_str());
        throw std::runtime_error("cannot write " + tmp);
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        throw std::runtime_error("cannot rename " + tmp + " to " + path);
    }
}
