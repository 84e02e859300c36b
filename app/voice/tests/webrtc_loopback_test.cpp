#include <chrono>
#include <iterator>
#include <memory>
#include <mutex>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include "corvane/core/cancellation.h"
#include "voice/native_realtime_transport.h"
#include "voice/protocol/realtime_endpoint.h"
#include "voice/webrtc_peer.h"
#include "voice/tests/answering_peer.h"

namespace corvane::voice {
namespace {

using core::JSONValue;
using voicetest::AnsweringPeer;
using voicetest::tone;

TEST(WebRtcLoopbackTest, EventsGoBothWaysAndTheMicrophoneArrivesAsOpus) {
  AnsweringPeer provider;
  NativeRealtimeTransport transport(tone(false));
  transport.liveExchange = provider.exchange();
  bool opened = false, failed = false;
  std::vector<JSONValue> events;
  std::vector<double> levels;
  transport.onOpen = [&] { opened = true; };
  transport.onFailure = [&] { failed = true; };
  transport.onEvent = [&](const JSONValue& event) { events.push_back(event); };
  transport.onLevel = [&](double level) { levels.push_back(level); };

  std::optional<std::exception_ptr> connected;
  transport.connect("", [&](std::exception_ptr error) { connected = error; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return connected.has_value(); }, 20000));
  ASSERT_EQ(*connected, nullptr);
  // The backend path sends the offer with its gathered candidates.
  ASSERT_EQ(provider.offers.size(), 1u);
  EXPECT_NE(provider.offers[0].find("a=candidate:"), std::string::npos);
  EXPECT_NE(provider.offers[0].find("m=audio"), std::string::npos);
  EXPECT_NE(provider.offers[0].find("m=application"), std::string::npos);
  EXPECT_FALSE(transport.callID());
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 20000));

  // The session update reaches the other side on "oai-events" ...
  EXPECT_TRUE(transport.send(JSONValue::object({{"type", "session.update"}, {"session", JSONValue::object({{"type", "realtime"}})}})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !provider.received().empty(); }, 10000));
  EXPECT_EQ(JSONValue::parse(provider.received()[0]).string("type"), "session.update");
  // ... and its events come back unchanged; what is no object is dropped.
  ASSERT_TRUE(provider.peer->sendText("[1,2]"));
  ASSERT_TRUE(provider.peer->sendText(R"({"type":"session.updated","event_id":"e1","session":{"model":"m"}})"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !events.empty(); }, 10000));
  QTest::qWait(100);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].string("type"), "session.updated");
  EXPECT_EQ(events[0].string("event_id"), "e1");
  EXPECT_EQ(events[0].member("session")->string("model"), "m");

  // The microphone starts disabled: the level says 0. Enabled, the tone
  // reaches the other side as Opus and is decoded there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return levels.size() >= 2; }, 10000));
  EXPECT_EQ(levels.back(), 0.0);
  transport.setMicrophoneEnabled(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !provider.audioEncoding().empty(); }, 20000));
  EXPECT_EQ(provider.audioEncoding(), "OPUS");
  ASSERT_TRUE(QTest::qWaitFor([&] { return provider.peer->decodedAudioBytes() > 9600; }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !levels.empty() && levels.back() > 0.1; }, 10000)) << levels.back();
  // The other side's voice reaches ours too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return transport.peer()->decodedAudioBytes() > 0; }, 20000));

  // Muted, the level drops to 0 while events still flow.
  transport.setMicrophoneEnabled(false);
  const std::size_t seen = levels.size();
  ASSERT_TRUE(QTest::qWaitFor([&] { return levels.size() > seen + 1; }, 10000));
  EXPECT_EQ(levels.back(), 0.0);
  EXPECT_TRUE(transport.send(JSONValue::object({{"type", "response.create"}})));
  ASSERT_TRUE(QTest::qWaitFor([&] { return provider.received().size() == 2; }, 10000));

  transport.close();
  EXPECT_EQ(levels.back(), 0.0);
  EXPECT_FALSE(transport.send(JSONValue::object({{"type", "response.create"}})));
  EXPECT_FALSE(transport.audioSession().active);
  EXPECT_FALSE(failed);  // a closed connection reports nothing
  QTest::qWait(200);
  EXPECT_FALSE(failed);
}

TEST(WebRtcLoopbackTest, AFreshTransportSendsNothingAndClosesQuietly) {
  NativeRealtimeTransport transport(tone(false));
  std::vector<double> levels;
  transport.onLevel = [&](double level) { levels.push_back(level); };
  EXPECT_FALSE(transport.send(JSONValue::object({{"type", "x"}})));
  transport.close();
  transport.close();
  EXPECT_EQ(levels, (std::vector<double>{0.0, 0.0}));
  EXPECT_FALSE(transport.audioSession().active);
}

TEST(WebRtcLoopbackTest, AnEndpointThatIsNotAllowedFailsBeforeAnythingIsMade) {
  NativeRealtimeTransport transport(tone(false));
  transport.baseURL = "https://api.openai.com/v1/";
  std::optional<std::exception_ptr> result;
  transport.connect("secret", [&](std::exception_ptr error) { result = error; });
  ASSERT_TRUE(result.has_value());
  EXPECT_THROW(std::rethrow_exception(*result), realtime_endpoint::InvalidEndpoint);
  EXPECT_EQ(transport.peer(), nullptr);
}

// The provider's endpoint answers the offer with a redirect to another
// address: the offer with the client secret goes no further, the redirect
// is the exchange's answer.
TEST(WebRtcLoopbackTest, TheOfferWithTheClientSecretFollowsNoRedirect) {
  QTcpServer elsewhere;
  ASSERT_TRUE(elsewhere.listen(QHostAddress::LocalHost));
  QByteArray reachedElsewhere;
  QObject::connect(&elsewhere, &QTcpServer::newConnection, [&] {
    QTcpSocket* socket = elsewhere.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] { reachedElsewhere += socket->readAll(); });
  });
  QTcpServer provider;
  ASSERT_TRUE(provider.listen(QHostAddress::LocalHost));
  QByteArray reachedProvider;
  const QByteArray redirect = "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://127.0.0.1:" +
                              QByteArray::number(elsewhere.serverPort()) +
                              "/v1/realtime/calls\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  QObject::connect(&provider, &QTcpServer::newConnection, [&] {
    QTcpSocket* socket = provider.nextPendingConnection();
    QObject::connect(socket, &QTcpSocket::readyRead, [&, socket] {
      reachedProvider += socket->readAll();
      if (reachedProvider.contains("v=0")) {
        socket->write(redirect);
        socket->disconnectFromHost();
      }
    });
  });

  QNetworkAccessManager network;
  const std::string endpoint = "http://127.0.0.1:" + std::to_string(provider.serverPort()) + "/v1/realtime/calls";
  QNetworkReply* reply = network.post(NativeRealtimeTransport::offerRequest(endpoint, "ek_scripted_client_secret"),
                                      QByteArrayLiteral("v=0\r\n"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return reply->isFinished(); }, 10000));
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 307);
  EXPECT_TRUE(reachedProvider.contains("Authorization: Bearer ek_scripted_client_secret"));
  EXPECT_TRUE(reachedElsewhere.isEmpty()) << reachedElsewhere.toStdString();
  reply->deleteLater();
}

TEST(WebRtcLoopbackTest, ANewerConnectOvertakesTheOneThatWaitsForItsAnswer) {
  AnsweringPeer provider;
  NativeRealtimeTransport transport(tone(false));
  std::vector<NativeRealtimeTransport::Answered> held;
  std::vector<std::string> offers;
  transport.liveExchange = [&](const std::string& offer, NativeRealtimeTransport::Answered answered) {
    offers.push_back(offer);
    held.push_back(std::move(answered));
  };
  std::optional<std::exception_ptr> first, second;
  transport.connect("", [&](std::exception_ptr error) { first = error; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return held.size() == 1; }, 20000));
  WebRtcPeer* const firstPeer = transport.peer();
  transport.liveExchange = provider.exchange();
  transport.connect("", [&](std::exception_ptr error) { second = error; });
  EXPECT_NE(transport.peer(), firstPeer);
  // The first attempt failed; its late answer changes nothing, the second
  // connection lives.
  held[0](std::string("v=0\r\n"), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value() && second.has_value(); }, 20000));
  ASSERT_NE(*first, nullptr);
  bool superseded = false;
  try {
    std::rethrow_exception(*first);
  } catch (const core::CancelledError&) {
    superseded = true;
  } catch (const TransportFailure&) {
    superseded = true;
  } catch (...) {
  }
  EXPECT_TRUE(superseded);
  EXPECT_EQ(*second, nullptr);
  bool opened = false;
  transport.onOpen = [&] { opened = true; };
  ASSERT_TRUE(QTest::qWaitFor([&] { return opened; }, 20000));
  EXPECT_TRUE(transport.send(JSONValue::object({{"type", "response.create"}})));
}

TEST(WebRtcLoopbackTest, ClosingDuringTheCandidateWaitCancelsTheAttempt) {
  NativeRealtimeTransport transport(tone(false));
  bool asked = false;
  transport.liveExchange = [&](const std::string&, NativeRealtimeTransport::Answered) { asked = true; };
  std::optional<std::exception_ptr> result;
  transport.connect("", [&](std::exception_ptr error) {
    result = error;
  });
  transport.close();
  ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
  ASSERT_NE(*result, nullptr);
  EXPECT_THROW(std::rethrow_exception(*result), core::CancelledError);
  EXPECT_FALSE(asked);
}

// The peer and the exchange answer on GStreamer's threads. A transport
// destroyed at any point of its connection, while those answers are on
// their way, says its attempt's end once and hears nothing afterwards.
TEST(WebRtcLoopbackTest, ATransportDestroyedWhileItsPeerAnswersHearsNothingMore) {
  const int waits[] = {0, 1, 5, 20, 60, 150};
  for (int round = 0; round < 18; ++round) {
    AnsweringPeer provider;
    auto transport = std::make_unique<NativeRealtimeTransport>(tone(false));
    transport->liveExchange = provider.exchange();
    transport->iceGatheringWait = std::chrono::milliseconds(50);
    int said = 0, opened = 0;
    transport->onOpen = [&opened] { ++opened; };
    transport->connect("", [&said](std::exception_ptr) { ++said; });
    QTest::qWait(waits[round % std::size(waits)]);
    transport.reset();
    EXPECT_EQ(said, 1) << "round " << round;
    const int openedBefore = opened;
    QTest::qWait(100);
    EXPECT_EQ(said, 1) << "round " << round;
    EXPECT_EQ(opened, openedBefore) << "round " << round;
  }
}

// What the microphone sends while it hears nothing but the speaker: the
// model's voice (noise here) played into the room and picked up again.
double echoInMicrophone(bool cancel, const char* room) {
  WebRtcPeerOptions voice = tone(true);
  voice.microphone = "audiotestsrc is-live=true wave=white-noise volume=0.3";
  AnsweringPeer provider(voice);
  provider.peer->setMicrophoneEnabled(true);
  WebRtcPeerOptions options;
  const std::string format = "audio/x-raw,format=S16LE,rate=48000,channels=1,layout=interleaved";
  options.microphone = std::string("interaudiosrc channel=") + room + " ! " + format;
  options.speaker = "audioresample ! " + format + " ! interaudiosink channel=" + room;
  options.echoCancellation = cancel;
  NativeRealtimeTransport transport(options);
  transport.liveExchange = provider.exchange();
  bool opened = false;
  std::vector<double> levels;
  transport.onOpen = [&] { opened = true; };
  transport.onLevel = [&](double level) { levels.push_back(level); };
  std::optional<std::exception_ptr> connected;
  transport.connect("", [&](std::exception_ptr error) { connected = error; });
  if (!QTest::qWaitFor([&] { return connected.has_value() && opened; }, 20000) || *connected) return -1;
  transport.setMicrophoneEnabled(true);
  if (!QTest::qWaitFor([&] { return transport.peer()->decodedAudioBytes() > 0; }, 20000)) return -1;
  // Six seconds of echo; the canceller has adapted after the first four.
  QTest::qWait(4000);
  double sum = 0;
  for (int i = 0; i < 10; ++i) {
    QTest::qWait(200);
    sum += transport.peer()->sentLevel();
  }
  transport.close();
  return sum / 10;
}

TEST(WebRtcLoopbackTest, TheEchoOfTheSpeakerIsCancelledInTheMicrophone) {
  const double heard = echoInMicrophone(false, "echo-plain");
  const double cancelled = echoInMicrophone(true, "echo-cancelled");
  ASSERT_GT(heard, 0.01) << "the echo did not reach the microphone";
  ASSERT_GE(cancelled, 0.0);
  // At least 10 dB less of the echo goes out.
  EXPECT_LT(cancelled, heard * 0.316) << "heard " << heard << " cancelled " << cancelled;
}

}  // namespace
}  // namespace corvane::voice
