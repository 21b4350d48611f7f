// Text recognition through Tesseract's C++ interface with the English data. The frame becomes
// one grey image: light text on a dark ground is inverted, and small interface text is scaled
// up (Tesseract reads best with letters some 20 pixels tall).
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <QImage>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include "Screen/TextRecognition.h"

namespace moxel {

namespace {

class TesseractTextRecognition final : public TextRecognition {
public:
    bool start() {
        // One thread a recognition: Tesseract's own worker threads only contend on a busy machine.
        ::setenv("OMP_THREAD_LIMIT", "1", 0);
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        if (api->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) return false;
        api_ = std::move(api);
        api_->SetPageSegMode(tesseract::PSM_AUTO);
        // Only the text lines are wanted: no dictionary noise in the log.
        api_->SetVariable("debug_file", "/dev/null");
        return true;
    }
    ~TesseractTextRecognition() override {
        if (api_) api_->End();
    }

    std::optional<std::vector<Line>> recognise(const ScreenFrame& frame) override {
        if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() < size_t(frame.width) * frame.height * 4)
            return std::nullopt;
        QImage grey(frame.width, frame.height, QImage::Format_Grayscale8);
        long long total = 0;
        for (int y = 0; y < frame.height; ++y) {
            uchar* row = grey.scanLine(y);
            for (int x = 0; x < frame.width; ++x) {
                const uint8_t* p = frame.at(x, y);
                int v = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
                row[x] = uchar(v);
                total += v;
            }
        }
        if (total < 128LL * frame.width * frame.height) grey.invertPixels();
        // Interface text is small: twice its size reads best.
        const int factor = 2;
        QImage big = grey.scaled(grey.width() * factor, grey.height() * factor, Qt::IgnoreAspectRatio,
                                 Qt::SmoothTransformation);
        std::lock_guard lock(mutex_);
        // Started on first use: the data takes a moment to load.
        if (!api_ && !start()) return std::nullopt;
        api_->SetImage(big.constBits(), big.width(), big.height(), 1, int(big.bytesPerLine()));
        api_->SetSourceResolution(300);
        if (api_->Recognize(nullptr) != 0) return std::nullopt;
        std::vector<Line> lines;
        std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
        if (it) {
            do {
                std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (!text) continue;
                std::string t(text.get());
                while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
                if (t.empty()) continue;
                int l = 0, top = 0, r = 0, b = 0;
                if (!it->BoundingBox(tesseract::RIL_TEXTLINE, &l, &top, &r, &b)) continue;
                const double W = big.width(), H = big.height();
                lines.push_back({std::move(t), {l / W, top / H, (r - l) / W, (b - top) / H}});
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
        api_->Clear();
        return lines;
    }

private:
    std::mutex mutex_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

}  // namespace

std::shared_ptr<TextRecognition> makeTesseractTextRecognition() {
    return std::make_shared<TesseractTextRecognition>();
}

}  // namespace moxel
