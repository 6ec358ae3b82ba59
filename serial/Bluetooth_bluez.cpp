// Paired devices from BlueZ over the system D-Bus (DBUS_SYSTEM_BUS_ADDRESS
// chooses another bus). One GetManagedObjects call answers everything.
#include "Bluetooth.h"
#include "PortList.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace {

constexpr const char* kAdapter = "org.bluez.Adapter1";
constexpr const char* kDevice = "org.bluez.Device1";
// In microseconds, as sd_bus_call takes it: 5,000,000 is 5 s.
constexpr std::uint64_t kCallTimeoutUsec = 5'000'000;

struct BusUnref {
    // Sends what is queued and closes the connection as well as dropping the reference. unique_ptr
    // skips its deleter for null, so a failed open needs no special case.
    void operator()(sd_bus* b) const { sd_bus_flush_close_unref(b); }
};
struct MessageUnref {
    void operator()(sd_bus_message* m) const { sd_bus_message_unref(m); }
};
using BusPtr = std::unique_ptr<sd_bus, BusUnref>;
using MessagePtr = std::unique_ptr<sd_bus_message, MessageUnref>;

String ErrnoText(int rc) {
    // sd-bus reports failures as negative errno values while the category wants them positive: -13
    // is looked up as 13.
    return FromUtf8(std::generic_category().message(rc < 0 ? -rc : rc));
}

// One is made for each object path, whatever its interfaces; with neither Adapter nor Device set,
// PickDevices passes over it. The defaults stand for properties the reply leaves out.
struct ManagedObject {
    bool Adapter = false;
    bool Device = false;
    bool Paired = false;
    bool Powered = true; // an adapter that does not say is taken as on
    std::string Name;
    std::string Address;
};

// Reads a variant holding a value of the given one-letter type, or skips it.
int ReadVariant(sd_bus_message* m, char type, void* out, bool& read) {
    char t = 0;
    const char* contents = nullptr;
    int rc = sd_bus_message_peek_type(m, &t, &contents);
    if (rc < 0)
        return rc;
    // Only a variant of exactly the wanted type counts: for 's', contents "s" matches and "as"
    // does not. A mismatch is skipped with read false and out untouched, and is not an error.
    read = contents && contents[0] == type && contents[1] == '\0';
    if (!read)
        return sd_bus_message_skip(m, "v");
    rc = sd_bus_message_enter_container(m, 'v', contents);
    if (rc < 0)
        return rc;
    // A string comes back as a pointer into the message, so it has to be copied while the message
    // lives.
    rc = sd_bus_message_read_basic(m, type, out);
    if (rc < 0)
        return rc;
    return sd_bus_message_exit_container(m);
}

// A device's name, address and pairing, or an adapter's power switch.
int ReadProperties(sd_bus_message* m, ManagedObject& o, bool adapter) {
    int rc = sd_bus_message_enter_container(m, 'a', "{sv}");
    if (rc < 0)
        return rc;
    // Entering gives a positive number for an entry, 0 at the end of the array and a negative
    // number on failure. The last two both end the loop; the check after it tells them apart.
    while ((rc = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        if ((rc = sd_bus_message_read_basic(m, 's', &key)) < 0)
            return rc;
        const std::string k = key;
        bool read = false;
        if (adapter && k == "Powered") {
            int b = 0;
            if ((rc = ReadVariant(m, 'b', &b, read)) < 0)
                return rc;
            if (read)
                o.Powered = b != 0;
        } else if (adapter) {
            // An unwanted value must still be consumed: leaving the dictionary entry fails while
            // part of it is unread.
            rc = sd_bus_message_skip(m, "v");
            if (rc < 0)
                return rc;
        } else if (k == "Name" || k == "Address") {
            const char* s = nullptr;
            if ((rc = ReadVariant(m, 's', &s, read)) < 0)
                return rc;
            if (read)
                (k == "Name" ? o.Name : o.Address) = s;
        } else if (k == "Paired") {
            int b = 0;
            if ((rc = ReadVariant(m, 'b', &b, read)) < 0)
                return rc;
            // A Paired value of another type counts as not paired, whereas a Powered value of
            // another type leaves the default of on.
            o.Paired = read && b != 0;
        } else if ((rc = sd_bus_message_skip(m, "v")) < 0) {
            return rc;
        }
        if ((rc = sd_bus_message_exit_container(m)) < 0)
            return rc;
    }
    if (rc < 0)
        return rc;
    return sd_bus_message_exit_container(m);
}

// Walks one object's interfaces, noting the two of interest and leaving their properties to
// ReadProperties. Each branch must consume the property array, or the exit from the entry fails.
int ReadInterfaces(sd_bus_message* m, ManagedObject& o) {
    int rc = sd_bus_message_enter_container(m, 'a', "{sa{sv}}");
    if (rc < 0)
        return rc;
    while ((rc = sd_bus_message_enter_container(m, 'e', "sa{sv}")) > 0) {
        const char* iface = nullptr;
        if ((rc = sd_bus_message_read_basic(m, 's', &iface)) < 0)
            return rc;
        const std::string i = iface;
        if (i == kDevice) {
            o.Device = true;
            rc = ReadProperties(m, o, false);
        } else if (i == kAdapter) {
            o.Adapter = true;
            rc = ReadProperties(m, o, true);
        } else {
            rc = sd_bus_message_skip(m, "a{sv}");
        }
        if (rc < 0 || (rc = sd_bus_message_exit_container(m)) < 0)
            return rc;
    }
    if (rc < 0)
        return rc;
    return sd_bus_message_exit_container(m);
}

// Object path -> what matters of it; std::map keeps the paths in order.
int ReadManagedObjects(sd_bus_message* m, std::map<std::string, ManagedObject>& objects) {
    int rc = sd_bus_message_enter_container(m, 'a', "{oa{sa{sv}}}");
    if (rc < 0)
        return rc;
    while ((rc = sd_bus_message_enter_container(m, 'e', "oa{sa{sv}}")) > 0) {
        const char* path = nullptr;
        if ((rc = sd_bus_message_read_basic(m, 'o', &path)) < 0)
            return rc;
        if ((rc = ReadInterfaces(m, objects[path])) < 0)
            return rc;
        if ((rc = sd_bus_message_exit_container(m)) < 0)
            return rc;
    }
    if (rc < 0)
        return rc;
    return sd_bus_message_exit_container(m);
}

// The current adapter is the first by path, hci2 before hci10; its paired
// devices come in path order, which for BlueZ's dev_XX_XX... is address order.
// No adapter, or one switched off, is Bluetooth unavailable: the message says which.
std::optional<String> PickDevices(const std::map<std::string, ManagedObject>& objects,
                                  std::vector<TBluetoothDevice>& out) {
    const std::string* adapter = nullptr;
    String adapterText;
    for (const auto& [path, o] : objects) {
        if (!o.Adapter)
            continue;
        const String p = FromUtf8(path);
        // The map's text order visits ".../hci10" before ".../hci2", so the first adapter met is
        // not enough: hci2 replaces hci10 here.
        if (!adapter || NaturalLess(p, adapterText)) {
            adapter = &path;
            adapterText = p;
        }
    }
    if (!adapter)
        return String(u"no hay ningún adaptador Bluetooth");
    if (!objects.at(*adapter).Powered)
        return u"el adaptador " + FromUtf8(adapter->substr(adapter->rfind('/') + 1)) +
               u" está apagado";
    // The closing slash keeps adapter hci1 from claiming the devices below hci10.
    const std::string prefix = *adapter + "/";
    for (const auto& [path, o] : objects)
        if (o.Device && o.Paired && path.rfind(prefix, 0) == 0)
            out.push_back({FromUtf8(o.Name), UpperAZ(FromUtf8(o.Address))});
    return std::nullopt;
}

} // namespace

TBluetoothListing ListPairedBluetoothDevices() {
    TBluetoothListing listing;
    sd_bus* raw = nullptr;
    int rc = sd_bus_open_system(&raw);
    // Owned before rc is checked, so each return below releases it. Being declared ahead of call
    // and reply, it is destroyed after them.
    BusPtr bus(raw);
    if (rc < 0) {
        listing.Error = ErrnoText(rc);
        return listing;
    }
    sd_bus_message* rawCall = nullptr;
    rc = sd_bus_message_new_method_call(bus.get(), &rawCall, "org.bluez", "/",
                                        "org.freedesktop.DBus.ObjectManager", "GetManagedObjects");
    MessagePtr call(rawCall);
    if (rc < 0) {
        listing.Error = ErrnoText(rc);
        return listing;
    }
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* rawReply = nullptr;
    // The window waits for this answer: a stuck bluetoothd must not freeze it
    // for sd-bus's default 25 s.
    rc = sd_bus_call(bus.get(), call.get(), kCallTimeoutUsec, &error, &rawReply);
    MessagePtr reply(rawReply);
    if (rc < 0) {
        // The bus's own error text says more than an errno, so it comes first, with the error's
        // name when it has no message. It is freed only after conversion.
        if (sd_bus_error_is_set(&error))
            listing.Error = FromUtf8(error.message ? error.message : error.name);
        else
            listing.Error = ErrnoText(rc);
        sd_bus_error_free(&error);
        return listing;
    }
    std::map<std::string, ManagedObject> objects;
    rc = ReadManagedObjects(reply.get(), objects);
    if (rc < 0) {
        listing.Error = ErrnoText(rc);
        return listing;
    }
    // Runs only on a completely read reply, so a parsing failure lists no devices. PickDevices
    // returns its message before adding anything, so here too it is devices or an error, not both.
    listing.Error = PickDevices(objects, listing.Devices);
    return listing;
}
