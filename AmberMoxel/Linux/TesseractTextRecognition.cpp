// Text recognition through Tesseract's C++ interface with the English data. The frame becomes
// one grey image: light text on a dark ground is inverted, and small interface text is scaled
// up (Tesseract reads best with letters some 20 pixels tall).
#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>

#include <QImage>

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include "Screen/TextRecognition.h"

namespace moxel {

namespace {

class TesseractTextRecognition final : public TextRecognition {
public:
    bool start() {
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

    std::optional<std::vector<Line>> recognise(const ScreenFrame& frame, std::stop_token stop) override {
        if (stop.stop_requested()) return std::nullopt;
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
        // One recognition at a time; one that waits for the engine gives up as soon as it is not
        // wanted any more.
        {
            std::unique_lock wait(mutex_);
            if (!free_.wait(wait, stop, [this] { return !busy_; })) return std::nullopt;
            busy_ = true;
        }
        struct Release {
            TesseractTextRecognition& self;
            ~Release() {
                {
                    std::lock_guard l(self.mutex_);
                    self.busy_ = false;
                }
                self.free_.notify_all();
            }
        } release{*this};
        if (stop.stop_requested()) return std::nullopt;
        // Started on first use: the data takes a moment to load.
        if (!api_ && !start()) return std::nullopt;
        loadSizedTeams();
        api_->SetImage(big.constBits(), big.width(), big.height(), 1, int(big.bytesPerLine()));
        api_->SetSourceResolution(300);
        tesseract::ETEXT_DESC monitor;
        monitor.cancel = [](void* token, int) { return static_cast<std::stop_token*>(token)->stop_requested(); };
        monitor.cancel_this = &stop;
        if (api_->Recognize(&monitor) != 0 || stop.stop_requested()) {
            api_->Clear();
            return std::nullopt;
        }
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
    // OpenMP teams sized to the machine's load: on a busy machine Tesseract's teams (its loops
    // ask for four threads outright) wait on one another for seconds a word, and a cancelled
    // recognition cannot end before its word does. Dynamic teams take no more threads than the
    // processors the load leaves free. The OpenMP runtime reads its environment when it loads
    // and these settings belong to the calling thread, so they are made on every recognising
    // thread.
    static void loadSizedTeams() {
        using SetInt = void (*)(int);
        static const auto dynamic = reinterpret_cast<SetInt>(::dlsym(RTLD_DEFAULT, "omp_set_dynamic"));
        static const auto threads = reinterpret_cast<SetInt>(::dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
        if (dynamic) dynamic(1);
        if (threads) threads(1);
    }

    std::mutex mutex_;
    std::condition_variable_any free_;
    bool busy_ = false;  // a recognition holds the engine
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};

}  // namespace

std::shared_ptr<TextRecognition> makeTesseractTextRecognition() {
    return std::make_shared<TesseractTextRecognition>();
}

}  // namespace moxel
