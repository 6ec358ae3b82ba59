// A watched port whose device goes away, and opening in two halves, over a
// scripted OS layer: the order of events, the handle's fate, the threads involved.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "FakeSerialOs.h"
#include "SerialTestSupport.h"

using namespace std::chrono_literals;

namespace {

class LostPort : public ::testing::Test {
  protected:
    LostPort() : Os(std::make_shared<TFakeSerialOs>()), Port(Os) {
        Port.SetPortName(u"COM7");
        Log.Bind(Port);
    }
    long Count(const std::string& call) {
        return std::count(Os->Calls.begin(), Os->Calls.end(), call);
    }
    std::shared_ptr<TFakeSerialOs> Os;
    TEventLog Log;
    TSerialPort Port;
};

TEST_F(LostPort, AWatchedPortClosesItselfOnceAndSaysSoInsteadOfDisconnecting) {
    Log.BindLinkLost(Port);
    ASSERT_TRUE(Port.Open());
    Log.Lines.clear();
    Os->Vanish();
    ASSERT_TRUE(PumpUntil([&] { return !Log.Lines.empty(); }));
    PumpFor(100ms); // nothing else follows
    ASSERT_EQ(Log.Lines.size(), 1u);
    // Raised once the port is already closed, so its handler sees it so.
    EXPECT_EQ(Log.Lines[0], "lost Se perdió la conexión con COM7.");
    EXPECT_FALSE(Port.Connected());
    EXPECT_EQ(Count("Close"), 1);
    EXPECT_FALSE(Port.SendString(u"P\r\n"));

    // Closing what is already closed says nothing, and closes nothing twice.
    Port.Close();
    EXPECT_EQ(Log.Lines.size(), 1u);
    EXPECT_EQ(Count("Close"), 1);
    EXPECT_EQ(Os->BadHandles.load(), 0);
}

TEST_F(LostPort, ThePortOpensAgainOnceTheDeviceIsBackAndReadsFromIt) {
    Log.BindLinkLost(Port);
    ASSERT_TRUE(Port.Open());
    Os->Vanish();
    ASSERT_TRUE(PumpUntil([&] { return !Port.Connected(); }));
    Os->Return();
    Log.Lines.clear();
    ASSERT_TRUE(Port.Open());
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"status+ Conectado a COM7 a 9600 baudios."});
    Os->Queue({'1', '2', '\r', '\n'});
    EXPECT_TRUE(PumpUntil([&] { return Port.TotalBytesReceived() == 4; }));
    // Lost again: the new thread watches too.
    Os->Vanish();
    EXPECT_TRUE(PumpUntil([&] { return !Port.Connected(); }));
    EXPECT_EQ(Log.Lines.back(), "lost Se perdió la conexión con COM7.");
}

TEST_F(LostPort, UnwatchedThePortStaysOpenOnTheDeadDeviceUntilClosed) {
    ASSERT_TRUE(Port.Open());
    Log.Lines.clear();
    Os->Vanish();
    PumpFor(300ms);
    EXPECT_TRUE(Port.Connected());
    EXPECT_TRUE(Log.Lines.empty());
    Port.Close();
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"status- Desconectado de COM7."});
}

TEST_F(LostPort, ACloseThatMeetsTheLossReportsTheDisconnectionAlone) {
    Log.BindLinkLost(Port);
    ASSERT_TRUE(Port.Open());
    Log.Lines.clear();
    // The receive thread finds the device gone and waits for the main thread,
    // which is closing meanwhile and runs that hand-over inside its wait.
    Os->Vanish();
    std::this_thread::sleep_for(60ms);
    Port.Close();
    PumpFor(50ms);
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"status- Desconectado de COM7."});
    EXPECT_EQ(Count("Close"), 1);
}

TEST_F(LostPort, DestroyingAPortWhoseDeviceWasLostEndsItsThread) {
    auto os = std::make_shared<TFakeSerialOs>();
    TEventLog log;
    {
        TSerialPort port(os);
        log.Bind(port);
        log.BindLinkLost(port);
        ASSERT_TRUE(port.Open());
        os->Vanish();
        ASSERT_TRUE(PumpUntil([&] { return !port.Connected(); }));
    }
    EXPECT_EQ(log.Lines.back(), "lost Se perdió la conexión con COM1.");
}

TEST_F(LostPort, ADeviceOpenedOnAnotherThreadIsSetUpByOpenAsOpenWould) {
    TSerialDevice device;
    std::thread worker([&] { device = Port.OpenDevice(u"COM7"); });
    worker.join();
    ASSERT_TRUE(device.Opened());
    EXPECT_TRUE(Log.Lines.empty()); // opening the device raises nothing
    ASSERT_TRUE(Port.Open(std::move(device)));
    EXPECT_EQ(Log.Lines, std::vector<std::string>{"status+ Conectado a COM7 a 9600 baudios."});
    EXPECT_EQ(Count("Purge"), 1);
    EXPECT_EQ(Count("SETDTR"), 1);
    EXPECT_FALSE(device.Opened()); // the port has it now
    Os->Queue({'A'});
    EXPECT_TRUE(PumpUntil([&] { return Port.TotalBytesReceived() == 1; }));
    Port.Close();
    EXPECT_EQ(Count("Close"), 1);
}

TEST_F(LostPort, ADeviceNeverHandedOverIsClosedAndAFailedOneReportsItsError) {
    {
        TSerialDevice device = Port.OpenDevice(u"COM7");
        ASSERT_TRUE(device.Opened());
        TSerialDevice moved = std::move(device);
        EXPECT_FALSE(device.Opened());
        EXPECT_TRUE(moved.Opened());
    }
    EXPECT_EQ(Count("Close"), 1);
    EXPECT_FALSE(Port.Connected());

    Os->OpenFails = true;
    Os->OpenError = 121;
    TSerialDevice failed = Port.OpenDevice(u"COM7");
    EXPECT_FALSE(failed.Opened());
    EXPECT_EQ(failed.OsError(), 121);
    EXPECT_FALSE(Port.Open(std::move(failed)));
    ASSERT_EQ(Log.Lines.size(), 1u);
    EXPECT_EQ(Log.Lines[0].rfind("error No se pudo abrir el puerto COM7 (", 0), 0u);
    EXPECT_NE(Log.Lines[0].find(": 121)"), std::string::npos);
    EXPECT_EQ(Count("Close"), 1);
}

} // namespace
