// Build-time tool: draws the please-wait animation and wraps it with its HTML page
// into one MIME HTML file (resource 177).
//
//   make_wait_page <output.mht>
//
// The animation is a ring of twelve dots in which a dark dot runs round, its
// trail fading behind it: 12 frames of 200 x 200 pixels, looping for ever. The GIF
// encoder is our own (a plain LZW coder), so the build needs nothing but a compiler,
// and the output is the same bytes on every build.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 200;
constexpr int kFrameCount = 12;
constexpr int kDotCount = 12;
constexpr int kFrameDelayCentiseconds = 8;
constexpr double kRingRadius = 66.0;
constexpr double kDotRadius = 11.0;
constexpr int kSupersample = 4;  // 4 x 4 samples a pixel smooth the dots' edges

// 16 colours from the white background to the dot colour: index i is i/15 of the way.
constexpr int kPaletteBits = 4;
constexpr int kPaletteSize = 1 << kPaletteBits;
constexpr std::array<std::uint8_t, 3> kBackground = {0xFF, 0xFF, 0xFF};
constexpr std::array<std::uint8_t, 3> kDotColour = {0x1F, 0x3A, 0x68};

constexpr int kLzwMaxCodes = 4096;  // 12-bit codes

using Frame = std::vector<std::uint8_t>;  // palette indices, row by row

void Put16(std::string& out, int v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

// How dark dot `dot` is in frame `frame`: the leading dot is full colour, the
// ones it has passed fade out over the next seven positions, the rest stay pale.
double DotStrength(int frame, int dot) {
    int behind = ((frame - dot) % kDotCount + kDotCount) % kDotCount;
    constexpr double kPale = 0.15;
    constexpr int kTrail = 8;
    if (behind >= kTrail) return kPale;
    return 1.0 - (1.0 - kPale) * behind / kTrail;
}

Frame DrawFrame(int frame) {
    const double pi = std::acos(-1.0);
    std::array<double, kDotCount> cx{}, cy{}, strength{};
    for (int d = 0; d < kDotCount; ++d) {
        double angle = 2.0 * pi * d / kDotCount - pi / 2;  // dot 0 at twelve o'clock, clockwise
        cx[d] = kWidth / 2.0 + kRingRadius * std::cos(angle);
        cy[d] = kHeight / 2.0 + kRingRadius * std::sin(angle);
        strength[d] = DotStrength(frame, d);
    }
    Frame pixels(static_cast<std::size_t>(kWidth) * kHeight, 0);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            double ink = 0.0;
            for (int sy = 0; sy < kSupersample; ++sy) {
                for (int sx = 0; sx < kSupersample; ++sx) {
                    double px = x + (sx + 0.5) / kSupersample, py = y + (sy + 0.5) / kSupersample;
                    for (int d = 0; d < kDotCount; ++d) {
                        double dx = px - cx[d], dy = py - cy[d];
                        if (dx * dx + dy * dy <= kDotRadius * kDotRadius) {
                            ink += strength[d];
                            break;  // the dots never overlap
                        }
                    }
                }
            }
            ink /= kSupersample * kSupersample;
            pixels[static_cast<std::size_t>(y) * kWidth + x] =
                static_cast<std::uint8_t>(std::lround(ink * (kPaletteSize - 1)));
        }
    }
    return pixels;
}

// Packs variable-width codes least significant bit first, as GIF wants them.
class CodeWriter {
public:
    void Write(int code, int width) {
        m_accumulator |= static_cast<std::uint32_t>(code) << m_bitCount;
        m_bitCount += width;
        while (m_bitCount >= 8) {
            m_bytes.push_back(static_cast<char>(m_accumulator & 0xFF));
            m_accumulator >>= 8;
            m_bitCount -= 8;
        }
    }
    std::string Finish() {
        if (m_bitCount > 0) m_bytes.push_back(static_cast<char>(m_accumulator & 0xFF));
        m_accumulator = 0;
        m_bitCount = 0;
        return std::move(m_bytes);
    }

private:
    std::string m_bytes;
    std::uint32_t m_accumulator = 0;
    int m_bitCount = 0;
};

// GIF's LZW: codes start one bit wider than the pixels, grow with the table up to
// 12 bits, and a clear code restarts the table once it is full.
std::string LzwEncode(const Frame& pixels, int minCodeSize) {
    const int clearCode = 1 << minCodeSize;
    const int endCode = clearCode + 1;
    // child[code * alphabet + pixel]: the code for "code's string + pixel", 0 when none
    // (0 is never a valid child, as it is one of the root codes).
    const int alphabet = 1 << minCodeSize;
    std::vector<std::uint16_t> child(static_cast<std::size_t>(kLzwMaxCodes) * alphabet, 0);
    CodeWriter out;
    int codeSize = minCodeSize + 1;
    int nextCode = endCode + 1;
    auto reset = [&] {
        std::fill(child.begin(), child.end(), 0);
        codeSize = minCodeSize + 1;
        nextCode = endCode + 1;
    };

    out.Write(clearCode, codeSize);
    int prefix = pixels.empty() ? 0 : pixels[0];
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        const int pixel = pixels[i];
        const std::size_t slot = static_cast<std::size_t>(prefix) * alphabet + pixel;
        if (child[slot] != 0) {
            prefix = child[slot];
            continue;
        }
        out.Write(prefix, codeSize);
        if (nextCode == kLzwMaxCodes) {
            out.Write(clearCode, codeSize);
            reset();
        } else {
            const int added = nextCode++;
            child[slot] = static_cast<std::uint16_t>(added);
            // The decoder learns each entry one code later than we make it, so the
            // width grows as soon as the entry just made no longer fits.
            if (added == (1 << codeSize)) ++codeSize;
        }
        prefix = pixel;
    }
    out.Write(prefix, codeSize);
    // The decoder adds one last entry on reading that code and widens for it too.
    if (nextCode == (1 << codeSize) && codeSize < 12) ++codeSize;
    out.Write(endCode, codeSize);
    return out.Finish();
}

void PutSubBlocks(std::string& out, const std::string& data) {
    for (std::size_t at = 0; at < data.size(); at += 255) {
        std::size_t n = std::min<std::size_t>(255, data.size() - at);
        out.push_back(static_cast<char>(n));
        out.append(data, at, n);
    }
    out.push_back('\0');
}

std::string EncodeGif(const std::vector<Frame>& frames) {
    std::string gif = "GIF89a";
    Put16(gif, kWidth);
    Put16(gif, kHeight);
    // Global colour table present, 8-bit colour resolution, 2^(3+1) = 16 entries.
    gif.push_back(static_cast<char>(0x80 | (7 << 4) | (kPaletteBits - 1)));
    gif.push_back('\0');  // background colour index
    gif.push_back('\0');  // pixel aspect ratio: not given
    for (int i = 0; i < kPaletteSize; ++i) {
        for (int c = 0; c < 3; ++c) {
            double v = kBackground[c] + (kDotColour[c] - kBackground[c]) * (double(i) / (kPaletteSize - 1));
            gif.push_back(static_cast<char>(std::lround(v)));
        }
    }
    // The NETSCAPE2.0 application extension with loop count 0: repeat for ever.
    gif += "\x21\xFF\x0B";
    gif += "NETSCAPE2.0";
    gif += std::string("\x03\x01\x00\x00\x00", 5);
    for (const Frame& frame : frames) {
        // Graphic control: each frame replaces the previous one whole (disposal 1).
        gif += "\x21\xF9\x04";
        gif.push_back(static_cast<char>(1 << 2));
        Put16(gif, kFrameDelayCentiseconds);
        gif.push_back('\0');  // transparent colour index (unused)
        gif.push_back('\0');
        gif.push_back('\x2C');  // image descriptor, the whole canvas, no local table
        Put16(gif, 0);
        Put16(gif, 0);
        Put16(gif, kWidth);
        Put16(gif, kHeight);
        gif.push_back('\0');
        gif.push_back(static_cast<char>(kPaletteBits));  // LZW minimum code size
        PutSubBlocks(gif, LzwEncode(frame, kPaletteBits));
    }
    gif.push_back('\x3B');
    return gif;
}

std::string Base64Lines(const std::string& data) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    constexpr std::size_t kLineLength = 76;  // the MIME limit
    std::string flat;
    for (std::size_t i = 0; i < data.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint8_t>(data[i]) << 16;
        if (i + 1 < data.size()) v |= static_cast<std::uint8_t>(data[i + 1]) << 8;
        if (i + 2 < data.size()) v |= static_cast<std::uint8_t>(data[i + 2]);
        flat.push_back(kAlphabet[(v >> 18) & 63]);
        flat.push_back(kAlphabet[(v >> 12) & 63]);
        flat.push_back(i + 1 < data.size() ? kAlphabet[(v >> 6) & 63] : '=');
        flat.push_back(i + 2 < data.size() ? kAlphabet[v & 63] : '=');
    }
    std::string lines;
    for (std::size_t at = 0; at < flat.size(); at += kLineLength) {
        lines += flat.substr(at, kLineLength);
        lines += "\r\n";
    }
    return lines;
}

const char kBoundary[] = "----=_NextPart_000_0000_Parlowen.Wait";
// The browser serves an MHTML page's parts from the file itself, found by these
// locations; it refuses file: locations there as local resources, so the parts are
// named with http: under a domain that can never resolve (.invalid) and nothing is
// ever fetched.
const char kPageLocation[] = "http://parlowen.invalid/wait.htm";
const char kImageLocation[] = "http://parlowen.invalid/wait.gif";

std::string MakeMhtml(const std::string& gif) {
    const std::string crlf = "\r\n";
    const std::string delimiter = std::string("--") + kBoundary;
    std::string html =
        "<html><head><title>Please wait</title></head>" + crlf +
        "<body style=\"margin:0;background:#FFFFFF\">" + crlf +
        "<div style=\"position:absolute;left:50%;top:50%;width:200px;height:200px;"
        "margin-left:-100px;margin-top:-100px\">" + crlf +
        "<img src=\"" + kImageLocation + "\" width=\"200\" height=\"200\" alt=\"Please wait\">" + crlf +
        "</div></body></html>" + crlf;
    std::string m;
    m += "From: <Saved by Parlowen>" + crlf;
    m += "Subject: Please wait" + crlf;
    m += "MIME-Version: 1.0" + crlf;
    m += "Content-Type: multipart/related;" + crlf;
    m += "\ttype=\"text/html\";" + crlf;
    m += std::string("\tboundary=\"") + kBoundary + "\"" + crlf;
    m += crlf;
    m += "This is a multi-part message in MIME format." + crlf;
    m += crlf;
    m += delimiter + crlf;
    m += "Content-Type: text/html;" + crlf;
    m += "\tcharset=\"windows-1252\"" + crlf;
    m += "Content-Transfer-Encoding: 7bit" + crlf;
    m += std::string("Content-Location: ") + kPageLocation + crlf;
    m += crlf;
    m += html;
    m += crlf;
    m += delimiter + crlf;
    m += "Content-Type: image/gif" + crlf;
    m += "Content-Transfer-Encoding: base64" + crlf;
    m += std::string("Content-Location: ") + kImageLocation + crlf;
    m += crlf;
    m += Base64Lines(gif);
    m += crlf;
    m += delimiter + "--" + crlf;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: " << argv[0] << " <output.mht> [<output.gif>]\n";
        return 2;
    }
    std::vector<Frame> frames;
    for (int f = 0; f < kFrameCount; ++f) frames.push_back(DrawFrame(f));
    const std::string gif = EncodeGif(frames);
    const std::string page = MakeMhtml(gif);

    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(page.data(), static_cast<std::streamsize>(page.size()));
    out.close();
    if (!out) {
        std::cerr << "cannot write " << argv[1] << "\n";
        std::remove(argv[1]);
        return 1;
    }
    if (argc == 3) {  // the bare animation, for looking at it
        std::ofstream image(argv[2], std::ios::binary | std::ios::trunc);
        image.write(gif.data(), static_cast<std::streamsize>(gif.size()));
    }
    return 0;
}
