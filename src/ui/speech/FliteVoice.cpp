#include "ui/speech/FliteVoice.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <mutex>

extern "C" {
#include <flite/flite.h>
cst_voice* register_cmu_us_slt(const char* voxdir);
}

namespace {

// The RMS of 10 ms of the synthesiser's pauses stays below this (of 32767);
// the softest sounds of the voice (an "f") come above it.
constexpr double kQuietRms = 64.0;
// Kept before the first and after the last audible sample.
constexpr int kEdgeMs = 20;

std::mutex fliteLock;

// The voice, registered once for the process; libflite keeps it.
cst_voice* sltVoice()
{
    static cst_voice* voice = [] {
        flite_init();
        return register_cmu_us_slt(nullptr);
    }();
    return voice;
}

} // namespace

FliteVoice::FliteVoice(std::function<bool()> hasAudioOutput) : hasAudioOutput_(std::move(hasAudioOutput)), feeder_(this)
{
    feeder_.setTimerType(Qt::PreciseTimer);
    feeder_.setInterval(kFeedMs);
    connect(&feeder_, &QTimer::timeout, this, &FliteVoice::feed);
}

FliteVoice::~FliteVoice()
{
    if (sink_)
        sink_->stop();
}

FliteVoice::Samples FliteVoice::synthesise(const QString& text, double rate, double volume)
{
    Samples out;
    const QByteArray utf8 = text.toUtf8();
    std::lock_guard lock(fliteLock);
    cst_voice* voice = sltVoice();
    if (!voice)
        return out;
    const double stretch = std::pow(2.0, -std::clamp(rate, -1.0, 1.0));
    feat_set_float(voice->features, "duration_stretch", static_cast<float>(stretch));
    cst_wave* wave = flite_text_to_wave(utf8.constData(), voice);
    if (!wave)
        return out;
    const int channels = std::max(1, wave->num_channels);
    const int frames = wave->num_samples;
    const int16_t* samples = wave->samples;
    // The pauses around the words are not silent but a low hiss, which a
    // slow rate stretches to almost half a second: they are cut at the
    // first and last 10 ms that carry more.
    const int window = std::max(1, wave->sample_rate / 100);
    const auto loud = [&](int from) {
        double sum = 0;
        const int to = std::min(frames, from + window);
        for (int i = from; i < to; ++i) {
            const double s = samples[static_cast<std::ptrdiff_t>(i) * channels];
            sum += s * s;
        }
        return std::sqrt(sum / window) > kQuietRms;
    };
    int first = 0;
    while (first < frames && !loud(first))
        first += window;
    int last = frames - 1;
    while (last > first && !loud(std::max(0, last - window + 1)))
        last -= window;
    const int edge = wave->sample_rate * kEdgeMs / 1000;
    first = std::max(0, first - edge);
    last = std::min(frames - 1, last + edge);
    const double gain = std::clamp(volume, 0.0, 1.0);
    out.sampleRate = wave->sample_rate;
    if (first <= last) {
        out.pcm.resize(static_cast<qsizetype>(last - first + 1) * 2);
        auto* dst = reinterpret_cast<int16_t*>(out.pcm.data());
        for (int i = first; i <= last; ++i)
            *dst++ = static_cast<int16_t>(std::lround(samples[static_cast<std::ptrdiff_t>(i) * channels] * gain));
    }
    delete_wave(wave);
    return out;
}

void FliteVoice::start()
{
    const bool output = hasAudioOutput_ ? hasAudioOutput_() : !QMediaDevices::audioOutputs().isEmpty();
    // The voice is built in; registering it now spares the first sentence.
    {
        std::lock_guard lock(fliteLock);
        sltVoice();
    }
    emit ready(output, output ? QStringLiteral("flite (slt)") : QStringLiteral("no audio output"));
}

void FliteVoice::say(const QString& text, double rate, double volume)
{
    if (speaking_) {
        // Cut off without a state of its own: the new text's follow.
        speaking_ = false;
        feeder_.stop();
        sink_->stop();
    }
    Samples words = synthesise(text, rate, volume);
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (words.sampleRate <= 0 || device.isNull()) {
        emit stateChanged(Speaker::State::Error);
        return;
    }
    QAudioFormat format;
    format.setSampleRate(words.sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    sink_ = std::make_unique<QAudioSink>(device, format);
    sink_->setBufferSize(format.bytesForDuration(qint64{kBufferMs} * 1000));
    connect(sink_.get(), &QAudioSink::stateChanged, this, &FliteVoice::onSinkState);
    output_ = sink_->start();
    if (!output_ || sink_->error() != QAudio::NoError) {
        emit stateChanged(Speaker::State::Error);
        return;
    }
    // Written in full, the quiet tail fills the output's buffer: the words
    // in front of it have been played.
    pcm_ = std::move(words.pcm);
    pcm_.append(QByteArray(
        std::max<qsizetype>(sink_->bufferSize(), format.bytesForDuration(qint64{kBufferMs} * 1000)) * 3 / 2, '\0'));
    written_ = 0;
    sinceWritten_.start();
    speaking_ = true;
    emit stateChanged(Speaker::State::Speaking);
    feed();
    if (speaking_)
        feeder_.start();
}

void FliteVoice::feed()
{
    if (!speaking_)
        return;
    const qsizetype room = std::min<qsizetype>(sink_->bytesFree(), pcm_.size() - written_);
    if (room > 0) {
        const qint64 n = output_->write(pcm_.constData() + written_, room);
        if (n < 0) {
            finish(Speaker::State::Error);
            return;
        }
        if (n > 0)
            sinceWritten_.start();
        written_ += n;
    }
    if (written_ >= pcm_.size())
        finish(Speaker::State::Ready);
    else if (sinceWritten_.elapsed() > kStuckMs)
        finish(Speaker::State::Error);
}

void FliteVoice::stop()
{
    if (speaking_)
        finish(Speaker::State::Ready);
}

void FliteVoice::onSinkState(QAudio::State state)
{
    // An underrun (the feeder kept from its thread for a while) is heard as
    // a short gap; writing goes on. Only a broken output ends the text.
    if (speaking_ && state == QAudio::StoppedState && sink_->error() != QAudio::NoError)
        finish(Speaker::State::Error);
}

void FliteVoice::finish(Speaker::State report)
{
    speaking_ = false;
    feeder_.stop();
    sink_->stop();
    if (report == Speaker::State::Error)
        emit stateChanged(Speaker::State::Error);
    emit stateChanged(Speaker::State::Ready);
}
