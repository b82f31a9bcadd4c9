// The ALSA sequencer backend. Where the sequencer cannot be opened (machines without sound
// devices) the link must be unavailable, not broken; where it can, bytes must cross a real
// sequencer connection both ways.

#include "host/alsa_midi_system.h"
#include "host/midi_control.h"

#include <alsa/asoundlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

using namespace vesk::host;

TEST(AlsaMidiSystem, WithoutASequencerTheLinkIsUnavailableNotBroken)
{
    auto system = std::make_shared<AlsaMidiSystem>("USB MIDI Control test", "Control out");
    // The two tests complement each other: this one needs a machine without a sequencer, the other
    // needs one, so a run normally skips one of them.
    if (system->available()) {
        GTEST_SKIP() << "a sequencer is present here";
    }
    MIDIControl link(system);
    EXPECT_TRUE(link.findEndpoints().empty());
    // The platform's own words for the failure reach the listing.
    const QString text = link.unavailableText().value_or(QString());
    EXPECT_TRUE(text.startsWith("USB MIDI unavailable: the ALSA sequencer could not be opened ("))
        << text.toStdString();
    // The prefix is 62 characters and the ending 2, so a length above 66 means at least three
    // characters of reason between the brackets.
    EXPECT_TRUE(text.endsWith(").") && text.size() > 66) << text.toStdString();
    try {
        link.openEndpoint("6144/6144");
        ADD_FAILURE() << "open succeeded";
    } catch (const HostError& error) {
        EXPECT_EQ(error.message(), "Could not open MIDI endpoints.");
    }
    EXPECT_FALSE(link.probeConnection());
    // 0 stands for no port, so a caller can test the returned reference.
    EXPECT_EQ(system->createInputPort("Control in", [](const MidiPacketList&) {}), 0u);
    EXPECT_FALSE(system->send(6144, "\xF0\xF7"));
}

namespace {

// A plain sequencer client with one port that can be read and written by subscription.
struct PeerClient {
    snd_seq_t* seq = nullptr;
    int port = -1;

    PeerClient()
    {
        if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) {
            // A null seq marks a failed open, for the test's own check and for the destructor.
            seq = nullptr;
            return;
        }
        port = snd_seq_create_simple_port(seq, "peer",
                                          SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ |
                                              SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE,
                                          SND_SEQ_PORT_TYPE_MIDI_GENERIC |
                                              SND_SEQ_PORT_TYPE_APPLICATION);
    }
    ~PeerClient()
    {
        if (seq) {
            snd_seq_close(seq);
        }
    }
    // Packs client and port into one number, the port in the low eight bits: client 24 with port 0
    // gives 6144.
    MidiRef ref() const { return MidiRef(snd_seq_client_id(seq)) * 256 + MidiRef(port); }

    // Sends to whoever subscribed to the port, at once and without a queue. Direct output skips
    // the client's buffer, so no drain call is needed.
    void broadcast(snd_seq_event_t& event)
    {
        snd_seq_ev_set_source(&event, port);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(seq, &event);
    }
};

} // namespace

TEST(AlsaMidiSystem, CarriesSysexAndRebuildsOtherEventsWithoutRunningStatus)
{
    auto system = std::make_shared<AlsaMidiSystem>("USB MIDI Control test", "Control out");
    if (!system->available()) {
        GTEST_SKIP() << "the MIDI sequencer cannot be opened on this machine";
    }
    PeerClient peer;
    ASSERT_NE(peer.seq, nullptr);

    std::mutex mutex;
    std::condition_variable arrived;
    QByteArray received;
    const MidiRef input = system->createInputPort("Control in", [&](const MidiPacketList& list) {
        // The waiting test thread reads received too, hence the lock. Packets are joined because
        // the byte stream matters here, not how it was divided.
        std::lock_guard lock(mutex);
        for (const QByteArray& packet : list) {
            received.append(packet);
        }
        arrived.notify_all();
    });
    ASSERT_NE(input, 0u);
    // Must come before the broadcasts, which reach just the ports subscribed at that moment.
    ASSERT_TRUE(system->connectSource(input, peer.ref()));

    QByteArray sysex("\xF0\x7D\x56\x4B\x01\x03\x01\x02\x03\x04\xF7", 11);
    snd_seq_event_t event;
    snd_seq_ev_clear(&event);
    // The event keeps a pointer to the bytes, so sysex has to stay alive and unchanged until the
    // event is sent.
    snd_seq_ev_set_sysex(&event, unsigned(sysex.size()), sysex.data());
    peer.broadcast(event);
    // With two equal notes, running status would drop the second 0x90 and give 5 bytes; 6 are
    // expected.
    for (int i = 0; i < 2; ++i) {
        snd_seq_ev_clear(&event);
        snd_seq_ev_set_noteon(&event, 0, 60, 100);
        peer.broadcast(event);
    }
    const QByteArray expected = sysex + QByteArray("\x90\x3C\x64\x90\x3C\x64", 6);
    std::unique_lock lock(mutex);
    // The predicate also covers bytes that arrived before the wait began, and the lock is held
    // again for the comparison.
    EXPECT_TRUE(arrived.wait_for(lock, std::chrono::seconds(2),
                                 [&] { return received.size() >= expected.size(); }));
    EXPECT_EQ(received, expected);
    lock.unlock();

    // Sends reach the destination port as one SysEx event.
    snd_seq_connect_from(peer.seq, peer.port, system->clientId(), 0);
    EXPECT_TRUE(system->send(peer.ref(), sysex));
    EXPECT_FALSE(system->send(0, sysex));
    // The callback refers to local variables that are destroyed before system, so the port is
    // removed while they still exist.
    system->disposePort(input);
}
