// Where each live reading stands in dataItemOR (registers 2748 to 2773), by name.
#pragma once

enum LiveRecord : int {
    LIVE_SYSTEM_STATUS = 0, // a status code (ring)
    LIVE_BATTERY_VOLTAGE = 1,
    LIVE_WEAKEN_CURRENT_CMD = 2,
    LIVE_WEAKEN_CURRENT_FBK = 3,
    LIVE_TORQUE_CMD = 4,
    LIVE_EBRAKE_TORQUE_CMD = 5,
    LIVE_CONTROLLER_TEMPERATURE = 6,
    LIVE_MOTOR_TEMPERATURE = 7,
    LIVE_EBS_THROTTLE_VOLTAGE = 8,
    LIVE_MOTOR_SPEED = 9,
    LIVE_HALL_STATUS = 10,
    LIVE_THROTTLE_VOLTAGE = 11,
    LIVE_INPUT_STATUS = 12,  // bit word: the input status table
    LIVE_OUTPUT_STATUS = 13, // bit word: the output status table
    LIVE_FAULT_WORD_1 = 14,  // bit words: the 48 rows of the fault list, 16 each
    LIVE_FAULT_WORD_2 = 15,
    LIVE_FAULT_WORD_3 = 16,
    LIVE_MOSFET_STATUS = 17,
    LIVE_HALL_TEST_STATUS = 18, // a status code (ring)
    LIVE_HALL_VALUE_1 = 19,     // ... to LIVE_HALL_VALUE_1 + 5
    LIVE_RESTORE_STATUS = 25,   // a status code (ring)
};

constexpr int FAULT_WORD_COUNT = 3;
constexpr int FAULT_ROW_COUNT = 16 * FAULT_WORD_COUNT;

// The five bit words (input, output, the three fault words).
constexpr bool IsLiveBitWord(int record) {
    return record >= LIVE_INPUT_STATUS && record <= LIVE_FAULT_WORD_3;
}
// The three status codes the main window shows as rings.
constexpr bool IsLiveStatusCode(int record) {
    return record == LIVE_SYSTEM_STATUS || record == LIVE_HALL_TEST_STATUS ||
           record == LIVE_RESTORE_STATUS;
}
// Whether fault row (1 to 48) is lit by the three fault words.
constexpr bool FaultRowLit(const int words[FAULT_WORD_COUNT], int row) {
    return (static_cast<unsigned>(words[(row - 1) / 16]) >> ((row - 1) % 16)) & 1u;
}
