#include "RedMqtt.h"

// Linked in: always there.
const TRedMqtt* RedMqtt(QString&) {
    return pesalink_red_mqtt();
}
