// Text recognition through Tesseract's C interface with the English data. The frame becomes
// one grey image: light text on a dark ground is inverted, and small interface text is scaled
// up (Tesseract reads best with letters some 20 pixels tall). The library (with Leptonica and
// the OpenMP runtime under it, some megabytes) is loaded by the first recognition, not with the
// program: most runs read no screen.
#include <dlfcn.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <type_traits>

#include <QImage>

#include <tesseract/capi.h>

#include "Screen/TextRecognition.h"

namespace moxel {

namespace {

// The C interface as the loaded library gives it; `loaded()` false when it could not be loaded.
struct Tesseract {
    void* library = nullptr;
    decltype(&TessBaseAPICreate) create = nullptr;
    decltype(&TessBaseAPIDelete) destroy = nullptr;
    decltype(&TessBaseAPIInit2) init = nullptr;
    decltype(&TessBaseAPIEnd) end = nullptr;
    decltype(&TessBaseAPISetPageSegMode) setPageSegMode = nullptr;
    decltype(&TessBaseAPISetVariable) setVariable = nullptr;
    decltype(&TessBaseAPISetImage) setImage = nullptr;
    decltype(&TessBaseAPISetSourceResolution) setSourceResolution = nullptr;
    decltype(&TessBaseAPIRecognize) recognize = nullptr;
    decltype(&TessBaseAPIClear) clear = nullptr;
    decltype(&TessBaseAPIGetIterator) iterator = nullptr;
    decltype(&TessResultIteratorGetUTF8Text) text = nullptr;
    decltype(&TessResultIteratorGetPageIteratorConst) pageIterator = nullptr;
    decltype(&TessPageIteratorBoundingBox) box = nullptr;
    decltype(&TessResultIteratorNext) next = nullptr;
    decltype(&TessResultIteratorDelete) deleteIterator = nullptr;
    decltype(&TessDeleteText) deleteText = nullptr;
    decltype(&TessMonitorCreate) monitor = nullptr;
    decltype(&TessMonitorDelete) deleteMonitor = nullptr;
    decltype(&TessMonitorSetCancelFunc) setCancel = nullptr;
    decltype(&TessMonitorSetCancelThis) setCancelThis = nullptr;
    using SetInt = void (*)(int);
    SetInt ompDynamic = nullptr, ompThreads = nullptr;  // the OpenMP runtime's, when it has them

    bool loaded() const { return library != nullptr; }

    // Loaded once for the process, by the first call.
    static const Tesseract& shared() {
        static const Tesseract loaded = load();
        return loaded;
    }

private:
    static Tesseract load() {
        Tesseract t;
        void* handle = ::dlopen("libtesseract.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return t;
        bool complete = true;
        auto find = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(::dlsym(handle, name));
            complete = complete && function;
        };
        find(t.create, "TessBaseAPICreate");
        find(t.destroy, "TessBaseAPIDelete");
        find(t.init, "TessBaseAPIInit2");
        find(t.end, "TessBaseAPIEnd");
        find(t.setPageSegMode, "TessBaseAPISetPageSegMode");
        find(t.setVariable, "TessBaseAPISetVariable");
        find(t.setImage, "TessBaseAPISetImage");
        find(t.setSourceResolution, "TessBaseAPISetSourceResolution");
        find(t.recognize, "TessBaseAPIRecognize");
        find(t.clear, "TessBaseAPIClear");
        find(t.iterator, "TessBaseAPIGetIterator");
        find(t.text, "TessResultIteratorGetUTF8Text");
        find(t.pageIterator, "TessResultIteratorGetPageIteratorConst");
        find(t.box, "TessPageIteratorBoundingBox");
        find(t.next, "TessResultIteratorNext");
        find(t.deleteIterator, "TessResultIteratorDelete");
        find(t.deleteText, "TessDeleteText");
        find(t.monitor, "TessMonitorCreate");
        find(t.deleteMonitor, "TessMonitorDelete");
        find(t.setCancel, "TessMonitorSetCancelFunc");
        find(t.setCancelThis, "TessMonitorSetCancelThis");
        if (!complete) {
            ::dlclose(handle);
            return Tesseract{};
        }
        // Looked up through the library: the runtime came with it, outside the program's scope.
        t.ompDynamic = reinterpret_cast<SetInt>(::dlsym(handle, "omp_set_dynamic"));
        t.ompThreads = reinterpret_cast<SetInt>(::dlsym(handle, "omp_set_num_threads"));
        t.library = handle;
        return t;
    }
};

class TesseractTextRecognition final : public TextRecognition {
public:
    bool start() {
        const Tesseract& t = Tesseract::shared();
        if (!t.loaded()) return false;
        TessBaseAPI* api = t.create();
        if (!api) return false;
        if (t.init(api, nullptr, "eng", tesseract::OEM_LSTM_ONLY) != 0) {
            t.destroy(api);
            return false;
        }
        api_ = api;
        t.setPageSegMode(api_, tesseract::PSM_AUTO);
        // Only the text lines are wanted: no dictionary noise in the log.
        t.setVariable(api_, "debug_file", "/dev/null");
        return true;
    }
    ~TesseractTextRecognition() override {
        if (!api_) return;
        const Tesseract& t = Tesseract::shared();
        t.end(api_);
        t.destroy(api_);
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
        const Tesseract& t = Tesseract::shared();
        loadSizedTeams(t);
        t.setImage(api_, big.constBits(), big.width(), big.height(), 1, int(big.bytesPerLine()));
        t.setSourceResolution(api_, 300);
        std::unique_ptr<ETEXT_DESC, decltype(t.deleteMonitor)> monitor(t.monitor(), t.deleteMonitor);
        if (!monitor) return std::nullopt;
        t.setCancel(monitor.get(), [](void* token, int) { return static_cast<std::stop_token*>(token)->stop_requested(); });
        t.setCancelThis(monitor.get(), &stop);
        if (t.recognize(api_, monitor.get()) != 0 || stop.stop_requested()) {
            t.clear(api_);
            return std::nullopt;
        }
        std::vector<Line> lines;
        if (TessResultIterator* it = t.iterator(api_)) {
            do {
                char* text = t.text(it, tesseract::RIL_TEXTLINE);
                if (!text) continue;
                std::string line(text);
                t.deleteText(text);
                while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
                if (line.empty()) continue;
                int l = 0, top = 0, r = 0, b = 0;
                if (!t.box(t.pageIterator(it), tesseract::RIL_TEXTLINE, &l, &top, &r, &b)) continue;
                const double W = big.width(), H = big.height();
                lines.push_back({std::move(line), {l / W, top / H, (r - l) / W, (b - top) / H}});
            } while (t.next(it, tesseract::RIL_TEXTLINE));
            t.deleteIterator(it);
        }
        t.clear(api_);
        return lines;
    }

private:
    // OpenMP teams sized to the machine's load: on a busy machine Tesseract's teams (its loops
    // ask for four threads outright) wait on one another for seconds a word, and a cancelled
    // recognition cannot end before its word does. Dynamic teams take no more threads than the
    // processors the load leaves free. The OpenMP runtime reads its environment when it loads
    // and these settings belong to the calling thread, so they are made on every recognising
    // thread.
    static void loadSizedTeams(const Tesseract& t) {
        if (t.ompDynamic) t.ompDynamic(1);
        if (t.ompThreads) t.ompThreads(1);
    }

    std::mutex mutex_;
    std::condition_variable_any free_;
    bool busy_ = false;  // a recognition holds the engine
    TessBaseAPI* api_ = nullptr;
};

}  // namespace

std::shared_ptr<TextRecognition> makeTesseractTextRecognition() {
    return std::make_shared<TesseractTextRecognition>();
}

}  // namespace moxel
