// The tuner and the source lists on a V4L2 device: what they read from the device's
// tuners, bands, frequency and standard, and which requests they send.
#include <gtest/gtest.h>

#include <QTemporaryFile>
#include <functional>
#include <memory>

#include "platform/capture/capture_error.h"
#include "platform/capture/controls/capture_sources.h"
#include "platform/capture/controls/tv_tuner.h"
#include "platform/capture/controls/v4l2_controls.h"
#include "platform/capture/controls/v4l2_sources.h"
#include "platform/capture/controls/v4l2_tuner.h"
#include "tests/capture/tuner_fake_v4l2.h"

namespace {

using namespace capture;
using capturetest::FakeBand;
using capturetest::FakeInput;
using capturetest::FakeTuner;
using capturetest::FakeV4l2Device;

// Frequencies in the tuners' default unit of 62.5 kHz.
constexpr unsigned k44MHz = 704;
constexpr unsigned k87MHz = 1392;
constexpr unsigned k87_5MHz = 1400;
constexpr unsigned k108MHz = 1728;
constexpr unsigned k958MHz = 15328;
constexpr unsigned k55_25MHz = 884;  // vision carrier of channel E2
constexpr unsigned k100MHz = 1600;

// The base card for every tuner case: a camera input first and a TV input second, both naming
// tuner 0. The analog TV tuner has capability 0, so its frequencies are in 62.5 kHz units. It
// covers 44 to 958 MHz, reports signal 0xffff and is tuned to 55.25 MHz under PAL B/G. The cases
// below still read this tuner although the current input is the camera one.
std::shared_ptr<FakeV4l2Device> tvCard() {
    auto device = std::make_shared<FakeV4l2Device>();
    device->inputs = {{"Composite", V4L2_INPUT_TYPE_CAMERA, 0}, {"Television", V4L2_INPUT_TYPE_TUNER, 0}};
    device->tuners = {{V4L2_TUNER_ANALOG_TV, 0, k44MHz, k958MHz, 0xffff, k55_25MHz, {}}};
    device->standard = V4L2_STD_PAL_BG;
    return device;
}

// The fake stays shared with the test, so the test can inspect its writes after the tuner has used
// it. Returning the same tuner lets a call be chained.
TVLDSTVTuner& attached(TVLDSTVTuner& tuner, const std::shared_ptr<FakeV4l2Device>& device) {
    tuner.attach(std::make_shared<V4l2Tuner>(device));
    return tuner;
}

// One expected reading of the tuner after `change` has been applied to a fresh tvCard(). Channel
// values are in the device's own units, while videoHz and audioHz are in Hz.
struct TunerCase {
    const char* name;
    std::function<void(FakeV4l2Device&)> change;  // applied to tvCard()
    bool available;
    TVLDSTVModes modes;
    TVLDSTVMode mode;
    int channel, channelMin, channelMax;
    TVLDSTVSignal signal;
    int videoHz, audioHz;
};

TEST(V4l2Tuner, ReadsTheTunerOfTheDevice) {
    const TunerCase cases[] = {
        {"camera without tuner", [](FakeV4l2Device& d) { d.inputs = {{"Camera"}}; d.tuners.clear(); },
         false, {}, tvmCurrent, 0, 0, 0, tvsUnknown, 0, 0},
        {"tuner of a kind that does not count (SDR)", [](FakeV4l2Device& d) { d.tuners[0].type = V4L2_TUNER_SDR; },
         false, {}, tvmCurrent, 0, 0, 0, tvsUnknown, 0, 0},
        {"TV tuner, PAL B/G, current input not the tuner's", [](FakeV4l2Device&) {},
         true, {tvmTV}, tvmTV, k55_25MHz, k44MHz, k958MHz, tvsSignalPresent, 55'250'000, 60'750'000},
        {"TV tuner, NTSC M, no signal", [](FakeV4l2Device& d) { d.standard = V4L2_STD_NTSC_M; d.tuners[0].signal = 0; },
         true, {tvmTV}, tvmTV, k55_25MHz, k44MHz, k958MHz, tvsNoSignal, 55'250'000, 59'750'000},
        {"TV tuner, PAL I", [](FakeV4l2Device& d) { d.standard = V4L2_STD_PAL_I; },
         true, {tvmTV}, tvmTV, k55_25MHz, k44MHz, k958MHz, tvsSignalPresent, 55'250'000, 61'250'000},
        {"TV tuner, SECAM D/K", [](FakeV4l2Device& d) { d.standard = V4L2_STD_SECAM_DK; },
         true, {tvmTV}, tvmTV, k55_25MHz, k44MHz, k958MHz, tvsSignalPresent, 55'250'000, 61'750'000},
        {"TV tuner, standard not settled", [](FakeV4l2Device& d) { d.standard = V4L2_STD_PAL; },
         true, {tvmTV}, tvmTV, k55_25MHz, k44MHz, k958MHz, tvsSignalPresent, 55'250'000, 0},
        {"TV tuner, no standards", [](FakeV4l2Device& d) { d.standard = 0; },
         true, {tvmTV}, tvmTV, k55_25MHz, k44MHz, k958MHz, tvsSignalPresent, 55'250'000, 0},
        {"FM radio in 62.5 Hz units",
         [](FakeV4l2Device& d) {
             // With V4L2_TUNER_CAP_LOW the unit is 62.5 Hz, so 1'600'000 × 62.5 Hz gives 100 MHz.
             // The channel values stay in device units.
             d.tuners[0] = {V4L2_TUNER_RADIO, V4L2_TUNER_CAP_LOW, 1'400'000, 1'728'000, 0, 1'600'000, {}};
         },
         true, {tvmFMRadio}, tvmFMRadio, 1'600'000, 1'400'000, 1'728'000, tvsNoSignal, 0, 100'000'000},
        {"AM radio in Hz",
         [](FakeV4l2Device& d) { d.tuners[0] = {V4L2_TUNER_RADIO, V4L2_TUNER_CAP_1HZ, 520'000, 1'710'000, 1, 999'000, {}}; },
         true, {tvmAMRadio}, tvmAMRadio, 999'000, 520'000, 1'710'000, tvsSignalPresent, 0, 999'000},
        {"TV and FM bands, tuned to FM",
         [](FakeV4l2Device& d) {
             // With bands, the mode comes from the band holding the frequency. 1600 lies in the FM
             // band 1400..1728, so the mode is FM and the audio frequency is 1600 × 62.5 kHz = 100
             // MHz. The channel range is still the tuner's whole range.
             d.tuners[0].capability = V4L2_TUNER_CAP_FREQ_BANDS;
             d.tuners[0].bands = {{k44MHz, k87MHz, V4L2_BAND_MODULATION_VSB}, {k87_5MHz, k108MHz, V4L2_BAND_MODULATION_FM}};
             d.tuners[0].frequency = k100MHz;
         },
         true, {tvmTV, tvmFMRadio}, tvmFMRadio, k100MHz, k44MHz, k958MHz, tvsSignalPresent, 0, 100'000'000},
        {"frequency in no band",
         [](FakeV4l2Device& d) {
             // The only band is VSB, so TV is the only mode offered. Because 100 MHz lies outside
             // that band, the mode reads tvmCurrent and both frequencies read 0.
             d.tuners[0].capability = V4L2_TUNER_CAP_FREQ_BANDS;
             d.tuners[0].bands = {{k44MHz, k87MHz, V4L2_BAND_MODULATION_VSB}};
             d.tuners[0].frequency = k100MHz;
         },
         true, {tvmTV}, tvmCurrent, k100MHz, k44MHz, k958MHz, tvsSignalPresent, 0, 0},
        {"the current input's tuner, not the first one",
         [](FakeV4l2Device& d) {
             // The current input is 1 and it names tuner 1, the radio. Every expected value comes
             // from that radio tuner, not from tuner 0.
             d.inputs = {{"Television", V4L2_INPUT_TYPE_TUNER, 0}, {"Radio", V4L2_INPUT_TYPE_TUNER, 1}};
             d.currentInput = 1;
             d.tuners.push_back({V4L2_TUNER_RADIO, 0, k87_5MHz, k108MHz, 0, k100MHz, {}});
         },
         true, {tvmFMRadio}, tvmFMRadio, k100MHz, k87_5MHz, k108MHz, tvsNoSignal, 0, 100'000'000},
        {"range beyond the int range is limited",
         [](FakeV4l2Device& d) {
             // Values above INT_MAX read as INT_MAX, and so does the audio frequency derived from
             // them.
             d.tuners[0] = {V4L2_TUNER_RADIO, V4L2_TUNER_CAP_1HZ, 3'000'000'000u, 4'000'000'000u, 1, 3'500'000'000u, {}};
         },
         true, {tvmFMRadio}, tvmFMRadio, INT_MAX, INT_MAX, INT_MAX, tvsSignalPresent, 0, INT_MAX},
    };
    // Each case starts from its own fresh card and a new tuner, so no change leaks into the next
    // case.
    for (const TunerCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = tvCard();
        c.change(*device);
        TVLDSTVTuner tuner;
        attached(tuner, device);
        EXPECT_EQ(tuner.Available(), c.available);
        EXPECT_EQ(tuner.AvailableModes().bits(), c.modes.bits());
        EXPECT_EQ(tuner.Mode(), c.mode);
        EXPECT_EQ(tuner.InputType(), tviCurrent);
        EXPECT_EQ(tuner.Channel(), c.channel);
        EXPECT_EQ(tuner.ChannelMin(), c.channelMin);
        EXPECT_EQ(tuner.ChannelMax(), c.channelMax);
        EXPECT_EQ(tuner.Signal(), c.signal);
        EXPECT_EQ(tuner.VideoFrequency(), c.videoHz);
        EXPECT_EQ(tuner.AudioFrequency(), c.audioHz);
        // Reading the tuner must never send a request to the device.
        EXPECT_TRUE(device->writes.isEmpty()) << device->writes.join(", ").toStdString();
    }
}

// While UseCurrent is true, the tuner leaves the device's frequency alone, and Channel reads what
// the device reports.
TEST(V4l2Tuner, AChannelReachesTheDeviceOnlyWhileUseCurrentIsFalse) {
    auto device = tvCard();
    TVLDSTVTuner tuner;
    attached(tuner, device);
    ASSERT_TRUE(tuner.UseCurrent());
    tuner.setChannel(900);
    EXPECT_TRUE(device->writes.isEmpty());
    EXPECT_EQ(tuner.Channel(), static_cast<int>(k55_25MHz));

    // Once UseCurrent is false, each channel is sent, clamped to the tuner's range. 15333 becomes
    // 15328 and -5 becomes 704, and Channel then reads the last value sent.
    tuner.setUseCurrent(false);
    tuner.setChannel(900);
    tuner.setChannel(k958MHz + 5);
    tuner.setChannel(-5);
    EXPECT_EQ(device->writes, QStringList({"S_FREQUENCY 0 900", "S_FREQUENCY 0 15328", "S_FREQUENCY 0 704"}));
    EXPECT_EQ(tuner.Channel(), static_cast<int>(k44MHz));

    // UseCurrent belongs to the tuner object: a new device does not reset it.
    auto other = tvCard();
    // Reattaching keeps UseCurrent false, so the first channel set reaches the new device at once.
    attached(tuner, other);
    tuner.setChannel(1000);
    EXPECT_EQ(other->writes, QStringList({"S_FREQUENCY 0 1000"}));
}

// The card has a VSB band for TV and an FM band, and it is tuned to 100 MHz, which is FM.
TEST(V4l2Tuner, ModeSwitchesBandAndInputTypeSendsNothing) {
    auto device = tvCard();
    device->tuners[0].capability = V4L2_TUNER_CAP_FREQ_BANDS;
    device->tuners[0].bands = {{k44MHz, k87MHz, V4L2_BAND_MODULATION_VSB}, {k87_5MHz, k108MHz, V4L2_BAND_MODULATION_FM}};
    device->tuners[0].frequency = k100MHz;
    TVLDSTVTuner tuner;
    attached(tuner, device);

    // The current mode, modes not offered, and the type the device lacks send nothing.
    for (TVLDSTVMode mode : {tvmFMRadio, tvmCurrent, tvmAMRadio, tvmSatellite}) tuner.setMode(mode);
    // Input type is never sent to the device, whatever value is set.
    for (TVLDSTVInputType type : {tviCable, tviAntenna, tviCurrent}) tuner.setInputType(type);
    EXPECT_TRUE(device->writes.isEmpty()) << device->writes.join(", ").toStdString();

    // Switching to TV tunes to the lower edge of the TV band, 704, and sends it as one
    // S_FREQUENCY.
    tuner.setMode(tvmTV);
    EXPECT_EQ(device->writes, QStringList({"S_FREQUENCY 0 704"}));
    EXPECT_EQ(tuner.Mode(), tvmTV);
    EXPECT_EQ(tuner.InputType(), tviCurrent);
}

// With no device attached, setters return without throwing and every reading is empty.
TEST(V4l2Tuner, WithoutDeviceEverythingReadsNothingAndSettingsGoNowhere) {
    TVLDSTVTuner tuner;
    tuner.setUseCurrent(false);
    EXPECT_NO_THROW({
        tuner.setChannel(5);
        tuner.setMode(tvmTV);
        tuner.setInputType(tviCable);
    });
    EXPECT_FALSE(tuner.Available());
    EXPECT_EQ(tuner.AvailableModes().bits(), 0u);
    EXPECT_EQ(tuner.Mode(), tvmCurrent);
    EXPECT_EQ(tuner.Channel(), 0);
    EXPECT_EQ(tuner.Signal(), tvsUnknown);

    // A device without tuner: a channel set goes nowhere either.
    auto camera = std::make_shared<FakeV4l2Device>();
    // The camera has no tuner, so neither a channel nor a mode produces a request.
    camera->inputs = {{"Camera"}};
    attached(tuner, camera);
    tuner.setChannel(5);
    tuner.setMode(tvmTV);
    EXPECT_TRUE(camera->writes.isEmpty());
}

// One character per item, in list order: '1' if enabled and '0' if not.
QString states(TDSSwitches& sources) {
    QString text;
    for (int i = 0; i < sources.Count(); ++i) text += sources.Items(i).Enabled() ? '1' : '0';
    return text;
}

// In each list, only the device's current input reads as enabled.
TEST(V4l2Sources, OneCurrentInputOfEachKind) {
    auto device = std::make_shared<FakeV4l2Device>();
    device->inputs = {{"Composite"}, {"S-Video"}, {"Television", V4L2_INPUT_TYPE_TUNER, 0}};
    device->audios = {"Line", "Tuner audio"};
    // V4L2_AUDMODE_AVL has the value 1, which the audio switch must pass back as "mode 1".
    device->audioMode = V4L2_AUDMODE_AVL;
    TDSSwitches video;
    TDSSwitches audio;
    video.attach(std::make_shared<V4l2Inputs>(device, V4l2Inputs::Kind::Video));
    audio.attach(std::make_shared<V4l2Inputs>(device, V4l2Inputs::Kind::Audio));

    ASSERT_EQ(video.Count(), 3);
    EXPECT_EQ(video.Items(2).Name(), QStringLiteral("Television"));
    EXPECT_EQ(states(video), "100");
    ASSERT_EQ(audio.Count(), 2);
    EXPECT_EQ(audio.Items(1).Name(), QStringLiteral("Tuner audio"));
    EXPECT_EQ(states(audio), "10");

    struct Step {
        const char* name;
        TDSSwitches& list;
        int index;
        bool enable;
        bool streaming;
        const char* states;
        QStringList writes;
    };
    // Each step starts from the states the previous step left.
    const Step steps[] = {
        {"turning one on turns the current one off", video, 1, true, false, "010", {"S_INPUT 1"}},
        {"turning the current one on again sends nothing", video, 1, true, false, "010", {}},
        {"turning the current one off is refused", video, 1, false, false, "010", {}},
        {"turning another off sends nothing", video, 0, false, false, "010", {}},
        {"a device that streams refuses", video, 2, true, true, "010", {"S_INPUT 2 refused"}},
        {"audio keeps its mode", audio, 1, true, false, "01", {"S_AUDIO 1 mode 1"}},
        {"the current audio input off is refused", audio, 1, false, false, "01", {}},
    };
    // Writes are cleared before each step, so every step sees only its own requests. Streaming is
    // set per step, so only the step that asks for it is refused.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        device->writes.clear();
        device->streaming = s.streaming;
        // Only turning on an input that is not yet current sends a request. Turning the current
        // input off is refused and leaves the state unchanged, and so is a switch the device
        // refuses while streaming.
        s.list.Items(s.index).setEnabled(s.enable);
        EXPECT_EQ(states(s.list), s.states);
        EXPECT_EQ(device->writes, s.writes);
    }

    // An index outside 0..Count-1 throws rather than returning an item.
    EXPECT_THROW(video.Items(3), ECaptureError);
    EXPECT_THROW(video.Items(-1), ECaptureError);
}

TEST(V4l2Sources, ADeviceWithoutAudioInputsAndNoDeviceListNothing) {
    auto device = std::make_shared<FakeV4l2Device>();
    device->inputs = {{"Camera"}};
    TDSSwitches audio;
    audio.attach(std::make_shared<V4l2Inputs>(device, V4l2Inputs::Kind::Audio));
    EXPECT_EQ(audio.Count(), 0);

    TDSSwitches video;
    video.attach(std::make_shared<V4l2Inputs>(device, V4l2Inputs::Kind::Video));
    EXPECT_EQ(video.Count(), 1);
    // Detaching with nullptr empties the list, after which even index 0 is out of range.
    video.attach(nullptr);
    EXPECT_EQ(video.Count(), 0);
    EXPECT_THROW(video.Items(0), ECaptureError);
}

// An empty path, a missing file, a character device that is not V4L2 and a regular file each yield
// no device and no controls. The temporary file must be opened so that it exists on disk.
TEST(V4l2Device, PathsThatAreNoV4l2DeviceOpenNothing) {
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    for (const QString& path : {QString(), QStringLiteral("/nonexistent/video0"), QStringLiteral("/dev/null"), file.fileName()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(openV4l2Device(path), nullptr);
        const DeviceControls controls = openDeviceControls(path);
        EXPECT_EQ(controls.tuner, nullptr);
        EXPECT_EQ(controls.videoInputs, nullptr);
        EXPECT_EQ(controls.audioInputs, nullptr);
    }
}

}  // namespace
