// The payload codec and the key exchange of the local link, the frame decoder and the
// relay key, checked against the fixtures' own OpenSSL code.
#include "support/test_main.h"
#include <QRegularExpression>
#include <QTest>

#include "ZelmoLib/json_util.h"
#include "ZelmoLib/link/link_frame.h"
#include "support/test_key.h"
#include "ZelmoLib/link/secure_data.h"
#include "ZelmoLib/link/ws_cloud.h"
#include "ZelmoLib/link/ws_local.h"
#include "fixtures/fixture_crypto.h"

namespace tst_link_codec {

using namespace zelmo;
namespace bj = boost::json;
namespace crypto = zelmo::fixtures::crypto;

class TstLinkCodec : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase();
  void keyExchangeWithFreshKeyPair();
  void pkcs8KeyIsAccepted();
  void badCommonKeyIsRefused_data();
  void badCommonKeyIsRefused();
  void encryptPacketForms();
  void encryptedPayloadIsExactJsonText();
  void wireTextOfEncryptedFrames_data();
  void wireTextOfEncryptedFrames();
  void decryptPacketRoundTrip();
  void undecryptableFrameStaysAsReceived_data();
  void undecryptableFrameStaysAsReceived();
  void withoutCommonKeyNothingChanges();
  void hexCodec();
  void cipherTextOfEveryLength_data();
  void cipherTextOfEveryLength();
  void frameDecoding_data();
  void frameDecoding();
  void logTextHidesSecrets();
  void relayKey_data();
  void relayKey();

 private:
  // A SecureData whose common key is `key`, set through the real exchange.
  std::unique_ptr<SecureData> keyed(const QByteArray& key);

  QString m_privatePem;
  QString m_otherPrivatePem;
  QByteArray m_key;
};

void TstLinkCodec::initTestCase() {
  m_privatePem = test::testPrivateKeyPem();
  m_otherPrivatePem = test::otherTestPrivateKeyPem();
  m_key = crypto::randomBytes(16);
}

std::unique_ptr<SecureData> TstLinkCodec::keyed(const QByteArray& key) {
  auto sd = std::make_unique<SecureData>(m_privatePem);
  auto sealed = crypto::oaepEncrypt(sd->publicKeyPEM().toLatin1(), key);
  if (!sealed || !sd->setCommonKey(QString::fromLatin1(sealed->toBase64()))) return nullptr;
  return sd;
}

void TstLinkCodec::keyExchangeWithFreshKeyPair() {
  SecureData sd(m_privatePem);
  QVERIFY(sd.hasPrivateKey());
  QVERIFY(sd.publicKeyPEM().startsWith("-----BEGIN PUBLIC KEY-----\n"));
  QVERIFY(sd.privateKeyPEM().startsWith("-----BEGIN RSA PRIVATE KEY-----\n"));
  QVERIFY(!sd.hasCommonKey());

  // The controller's side: OAEP with the public key it was sent; base64 with line feeds.
  auto sealed = crypto::oaepEncrypt(sd.publicKeyPEM().toLatin1(), m_key);
  QVERIFY(sealed);
  const QString commonKey = QString::fromLatin1(sealed->toBase64()).replace(QRegularExpression("(.{64})"), "\\1\n");
  QVERIFY(commonKey.contains('\n'));
  QVERIFY(sd.setCommonKey(commonKey));
  QVERIFY(sd.hasCommonKey());

  const QString hex = sd.encrypt(QStringLiteral("{\"a\":\"ü\"}"));
  auto plain = crypto::aesDecrypt(m_key, *crypto::fromHexStrict(hex.toLatin1()));
  QVERIFY(plain);
  QCOMPARE(QString::fromUtf8(*plain), QStringLiteral("{\"a\":\"ü\"}"));
}

void TstLinkCodec::pkcs8KeyIsAccepted() {
  const QByteArray pkcs8 = crypto::toPkcs8(m_privatePem.toLatin1());
  QVERIFY(pkcs8.startsWith("-----BEGIN PRIVATE KEY-----"));
  SecureData sd(QString::fromLatin1(pkcs8));
  QVERIFY(sd.hasPrivateKey());
  QCOMPARE(sd.publicKeyPEM(), SecureData(m_privatePem).publicKeyPEM());
  QCOMPARE(sd.privateKeyPEM(), SecureData(m_privatePem).privateKeyPEM());
}

void TstLinkCodec::badCommonKeyIsRefused_data() {
  QTest::addColumn<QString>("commonKey");
  const QString pub = SecureData(m_privatePem).publicKeyPEM();
  const QString otherPub = SecureData(m_otherPrivatePem).publicKeyPEM();
  QTest::newRow("not base64") << "*** not base64 ***";
  QTest::newRow("empty") << "";
  QTest::newRow("random bytes") << QString::fromLatin1(crypto::randomBytes(256).toBase64());
  QTest::newRow("sealed for another key")
      << QString::fromLatin1(crypto::oaepEncrypt(otherPub.toLatin1(), m_key)->toBase64());
  QTest::newRow("32-byte key") << QString::fromLatin1(
      crypto::oaepEncrypt(pub.toLatin1(), crypto::randomBytes(32))->toBase64());
}

void TstLinkCodec::badCommonKeyIsRefused() {
  QFETCH(QString, commonKey);
  auto sd = keyed(m_key);
  QVERIFY(sd);
  QVERIFY(!sd->setCommonKey(commonKey));
  // The key in use stays.
  const QString hex = sd->encrypt("x");
  QCOMPARE(crypto::aesDecrypt(m_key, *crypto::fromHexStrict(hex.toLatin1())).value_or(""), QByteArray("x"));

  SecureData fresh(m_privatePem);
  QVERIFY(!fresh.setCommonKey(commonKey));
  QVERIFY(!fresh.hasCommonKey());
  SecureData noKey(QStringLiteral("not a key"));
  QVERIFY(!noKey.hasPrivateKey());
  QVERIFY(noKey.publicKeyPEM().isEmpty());
  QVERIFY(!noKey.setCommonKey(commonKey));
}

void TstLinkCodec::encryptPacketForms() {
  auto sd = keyed(m_key);
  QVERIFY(sd);
  // Without a payload nothing is encrypted.
  QCOMPARE(json::write(sd->encryptPacket(bj::array{"enc", nullptr, bj::array{"mplist"}})),
           std::string(R"(["enc",null,["mplist"]])"));
  // Only frames tagged "enc" are touched.
  const bj::array clear{nullptr, nullptr, bj::array{"sys_info", "PEM"}};
  QCOMPARE(sd->encryptPacket(clear), clear);
  // Elements after the payload go unchanged.
  const bj::array out = sd->encryptPacket(bj::array{"enc", nullptr, bj::array{"x", 1, "tail", 2}});
  const auto& message = out[2].as_array();
  QCOMPARE(message.size(), std::size_t(4));
  QCOMPARE(message[2], bj::value("tail"));
  QCOMPARE(message[3], bj::value(2));
  QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(json::toQ(message[1].as_string())).hasMatch());
}

void TstLinkCodec::encryptedPayloadIsExactJsonText() {
  auto sd = keyed(m_key);
  QVERIFY(sd);
  const bj::array frame = sd->encryptPacket(
      bj::array{"enc", nullptr, bj::array{"op", bj::object{{"p1", bj::object{{"stat", "on"}, {"sp", 25.0}}}}}});
  const auto text = QString::fromStdString(json::write(frame));
  const auto m = QRegularExpression(R"re(^\["enc",null,\["op","([0-9a-f]+)"\]\]$)re").match(text);
  QVERIFY2(m.hasMatch(), qPrintable(text));
  auto plain = crypto::aesDecrypt(m_key, *crypto::fromHexStrict(m.captured(1).toLatin1()));
  QVERIFY(plain);
  QCOMPARE(QString::fromUtf8(*plain), QStringLiteral(R"({"p1":{"stat":"on","sp":25.0}})"));
}

void TstLinkCodec::wireTextOfEncryptedFrames_data() {
  QTest::addColumn<QString>("message");
  QTest::newRow("op") << R"(["op",{"p1":{"stat":"on"}}])";
  QTest::newRow("word only") << R"(["mplist"])";
  QTest::newRow("further elements") << R"(["x",[1,2.5],"tail",{"k":null}])";
  QTest::newRow("word needing escapes") << R"(["a\"b\\c",{"v":"\u0001"}])";
  QTest::newRow("word beyond ASCII") << QStringLiteral(R"(["büro",{"v":1}])");
  QTest::newRow("payload null") << R"(["logout",null])";
}

void TstLinkCodec::wireTextOfEncryptedFrames() {
  QFETCH(QString, message);
  auto sd = keyed(m_key);
  QVERIFY(sd);
  auto parsed = json::parse(message);
  QVERIFY(parsed && parsed->is_array());
  const bj::array m = parsed->get_array();
  std::string plain;
  auto text = WsLocal::encodeFrame(*sd, m, &plain);
  QVERIFY(text);
  // The same text as the frame written whole, and it decodes back to the message.
  QCOMPARE(*text, json::write(sd->encryptPacket(bj::array{"enc", nullptr, m})));
  if (m.size() >= 2) QCOMPARE(plain, json::write(m[1]));
  auto back = WsLocal::decodeFrame(*sd, *text);
  QVERIFY(back);
  QCOMPARE((*back)[2].as_array(), m);
  // Nothing to encrypt with: nothing is written.
  SecureData noKey(m_privatePem);
  QCOMPARE(WsLocal::encodeFrame(noKey, m).has_value(), m.size() < 2);
}

void TstLinkCodec::decryptPacketRoundTrip() {
  auto sd = keyed(m_key);
  QVERIFY(sd);
  const bj::array original{"enc", nullptr,
                           bj::array{"cos", bj::object{{"p1", bj::object{{"temp", 21.5}, {"name", "Büro"}}}}, "x"}};
  QCOMPARE(sd->decryptPacket(sd->encryptPacket(original)), original);

  // A frame the controller encrypted.
  auto cipher = crypto::aesEncrypt(m_key, R"(["get_groups",{"g1":{}}])");
  const bj::array fromController{"enc", nullptr, bj::array{"group", json::fromQ(QString::fromLatin1(cipher->toHex()))}};
  QCOMPARE(json::write(sd->decryptPacket(fromController)),
           std::string(R"(["enc",null,["group",["get_groups",{"g1":{}}]]])"));
}

void TstLinkCodec::undecryptableFrameStaysAsReceived_data() {
  QTest::addColumn<QString>("frameText");
  const auto sealed = [this](const QByteArray& plain) {
    return QString::fromLatin1(crypto::aesEncrypt(m_key, plain)->toHex());
  };
  QTest::newRow("bad hex") << R"(["enc",null,["op","zz00"]])";
  QTest::newRow("odd length") << R"(["enc",null,["op","abc"]])";
  QTest::newRow("not a block") << R"(["enc",null,["op","00112233"]])";
  QTest::newRow("bad padding")
      << QString(R"(["enc",null,["op","%1"]])").arg(QString::fromLatin1(crypto::randomBytes(32).toHex()));
  QTest::newRow("not json") << QString(R"(["enc",null,["op","%1"]])").arg(sealed("{not json"));
  QTest::newRow("not utf-8") << QString(R"(["enc",null,["op","%1"]])").arg(sealed("\"\xff\xfe\""));
  QTest::newRow("payload not text") << R"(["enc",null,["op",{"a":1}]])";
  QTest::newRow("no payload") << R"(["enc",null,["op"]])";
  QTest::newRow("not enc") << QString(R"(["clear",null,["op","%1"]])").arg(sealed("{}"));
  QTest::newRow("empty text") << R"(["enc",null,["op",""]])";
}

void TstLinkCodec::undecryptableFrameStaysAsReceived() {
  QFETCH(QString, frameText);
  auto sd = keyed(m_key);
  QVERIFY(sd);
  auto frame = frame::decode(frameText);
  QVERIFY(frame);
  bj::array copy = *frame;
  QVERIFY(!sd->decryptInPlace(copy));
  QCOMPARE(copy, *frame);
  QCOMPARE(sd->decryptPacket(*frame), *frame);
}

void TstLinkCodec::withoutCommonKeyNothingChanges() {
  SecureData sd(m_privatePem);
  const bj::array frame{"enc", nullptr, bj::array{"op", bj::object{{"p1", 1}}}};
  QCOMPARE(sd.encryptPacket(frame), frame);
  QCOMPARE(sd.decryptPacket(frame), frame);
  QCOMPARE(sd.encrypt("text"), QString("text"));
  QCOMPARE(sd.decrypt("00ff"), QString("00ff"));
}

void TstLinkCodec::hexCodec() {
  QCOMPARE(SecureData::toHex(std::string("\x00\xab\xff\x10", 4)), std::string("00abff10"));
  QCOMPARE(SecureData::fromHex("00ABff10").value_or(""), std::string("\x00\xab\xff\x10", 4));
  QVERIFY(!SecureData::fromHex("abc"));
  QVERIFY(!SecureData::fromHex("0g"));
  QVERIFY(!SecureData::fromHex(" 0"));
  QCOMPARE(SecureData::fromHex("").value_or("x"), std::string());
}

void TstLinkCodec::cipherTextOfEveryLength_data() {
  QTest::addColumn<int>("size");
  // Around the cipher block, the sixteen bytes written at once as digits and the pieces
  // that go through the cipher one after the other.
  for (const int size : {0, 1, 15, 16, 17, 31, 32, 4079, 4080, 4095, 4096, 4097, 8192, 10000})
    QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TstLinkCodec::cipherTextOfEveryLength() {
  QFETCH(int, size);
  auto sd = keyed(m_key);
  QVERIFY(sd);
  const QByteArray plain = crypto::randomBytes(size);
  const auto hex = sd->encryptText(std::string_view(plain.constData(), static_cast<std::size_t>(plain.size())));
  QVERIFY(hex);
  QCOMPARE(QByteArray::fromStdString(*hex), crypto::aesEncrypt(m_key, plain)->toHex());
  QCOMPARE(hex->size(), SecureData::hexCipherSize(static_cast<std::size_t>(plain.size())));
  QCOMPARE(QByteArray::fromStdString(
               SecureData::toHex(std::string_view(plain.constData(), static_cast<std::size_t>(plain.size())))),
           plain.toHex());
}

void TstLinkCodec::frameDecoding_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("isFrame");
  QTest::newRow("local") << R"(["enc",null,["op","00"]])" << true;
  QTest::newRow("relay route") << R"([null,"123",["cos",{"p":{}}]])" << true;
  QTest::newRow("word only") << R"([null,null,["mplist"]])" << true;
  QTest::newRow("garbage") << "garbage" << false;
  QTest::newRow("object") << R"({"a":1})" << false;
  QTest::newRow("two elements") << R"([null,["op"]])" << false;
  QTest::newRow("four elements") << R"([null,null,["op"],1])" << false;
  QTest::newRow("message not array") << R"([null,null,"op"])" << false;
  QTest::newRow("empty message") << R"([null,null,[]])" << false;
  QTest::newRow("word not text") << R"([null,null,[1,2]])" << false;
  QTest::newRow("truncated") << R"([null,null,["op",)" << false;
}

void TstLinkCodec::frameDecoding() {
  QFETCH(QString, text);
  QFETCH(bool, isFrame);
  QCOMPARE(frame::decode(text).has_value(), isFrame);
}

void TstLinkCodec::logTextHidesSecrets() {
  QCOMPARE(frame::logText("login", R"({"name":"u","passwd":"p4ss"})"), QString(R"("login")"));
  QCOMPARE(frame::logText("sys_info", R"({"common_key":"c2VjcmV0"})"), QString(R"("sys_info")"));
  // The word in quotes, the text on one line.
  QCOMPARE(frame::logText("op", R"({"p1":{}})"), QString(R"("op" {\"p1\":{}})"));
  QCOMPARE(frame::logText("o\np", "{}"), QString(R"("o\np" {})"));
  const std::string big(5000, 'a');
  const QString shown = frame::logText("mplist", big);
  QVERIFY(shown.size() < 300);
  QVERIFY(shown.endsWith("(5000 bytes)"));
}

void TstLinkCodec::relayKey_data() {
  QTest::addColumn<QString>("mac");
  QTest::addColumn<QString>("key");
  QTest::newRow("zeros") << "00:00:00:00:00:00"
                         << "000";
  QTest::newRow("ones") << "ff:ff:ff:ff:ff:ff"
                        << "655356553565535";
  QTest::newRow("mixed") << "01:02:03:04:05:06"
                         << "2587721286";
  QTest::newRow("upper case") << "0A:0B:0C:0D:0E:0F"
                              << "257130853599";
  QTest::newRow("no colons") << "0a0b0c0d0e0f"
                             << "257130853599";
  QTest::newRow("too short") << "01:02:03:04:05"
                             << "";
  QTest::newRow("not hex") << "01:02:03:04:05:0g"
                           << "";
  QTest::newRow("empty") << ""
                         << "";
}

void TstLinkCodec::relayKey() {
  QFETCH(QString, mac);
  QFETCH(QString, key);
  const QString got = WsCloud::relayKeyFor(mac);
  QCOMPARE(got, key);
  if (!key.isEmpty()) QVERIFY(QRegularExpression("^[0-9]{3,19}$").match(got).hasMatch());
}

ZELMO_TEST_GUILESS_MAIN(TstLinkCodec)

}  // namespace tst_link_codec

#include "tst_link_codec.moc"
