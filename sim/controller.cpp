#include "controller.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace qensim {
namespace {

// Factory contents of the parameter registers 2548 onward (0 where not listed).
// clang-format off
const std::pair<int, int> factoryParameters[] = {
    // BASIC
    {2548, 40}, {2549, 42}, {2550, 60}, {2551, 30}, {2552, 35}, {2553, 80}, {2554, 100},
    {2555, 60}, {2556, 30}, {2557, 70}, {2558, 500}, {2559, 50}, {2560, 25}, {2561, 70},
    {2562, 10},
    // TEMP
    {2568, 90}, {2569, 75}, {2570, 80}, {2571, 130}, {2572, 110}, {2573, 120}, {2574, 1},
    // FUNC
    {2588, 1}, {2589, 1}, {2590, 0}, {2591, 1}, {2592, 0}, {2593, 1}, {2594, 0}, {2595, 0},
    {2596, 30}, {2597, 1}, {2598, 20}, {2599, 30}, {2600, 1}, {2601, 10}, {2602, 200},
    {2603, 5},
    // THROTTLE: volts as 5 V = 32767
    {2608, 7208}, {2609, 23592}, {2610, 500}, {2611, 300}, {2612, 15400}, {2613, 15},
    // MOTOR
    {2628, 0}, {2629, 120}, {2630, 0}, {2631, 23}, {2632, 150}, {2633, 80}, {2634, 300},
    {2635, 2}, {2636, 100}, {2637, 40}, {2638, 70},
    // DEBUG
    {2648, 1200}, {2649, 60}, {2650, 0}, {2651, 0}, {2652, 0}, {2653, 0}, {2654, 0},
    {2655, 0}, {2656, 0}, {2657, 0}, {2658, 0}, {2659, 0}, {2660, 0}, {2661, 0}, {2662, 0},
};

// The registers the controller has, as (first, last) ranges.
const std::pair<int, int> registerRanges[] = {
    {2548, 2562}, {2568, 2574}, {2588, 2603}, {2608, 2613}, {2628, 2638}, {2648, 2662},
    {LIVE_FIRST, LIVE_FIRST + LIVE_COUNT - 1}, {PASSWORD_REGISTER, PASSWORD_REGISTER},
};
// clang-format on

bool inBank(int address) {
    return address >= FIRST_REGISTER && address <= LAST_REGISTER;
}

} // namespace

bool IsControllerRegister(int address) {
    for (auto [first, last] : registerRanges)
        if (address >= first && address <= last)
            return true;
    return false;
}

bool IsLiveRegister(int address) {
    return address >= LIVE_FIRST && address < LIVE_FIRST + LIVE_COUNT;
}

Controller::Controller(bool requirePassword) : unlocked_(!requirePassword) {
    mapping_ = modbus_mapping_new_start_address(0, 0, 0, 0, FIRST_REGISTER,
                                                LAST_REGISTER - FIRST_REGISTER + 1, 0, 0);
    if (!mapping_)
        throw std::bad_alloc();
    loadFactoryParameters();
    updateLiveData();
}

Controller::~Controller() {
    modbus_mapping_free(mapping_);
}

uint16_t *Controller::registers() const {
    return mapping_->tab_registers - FIRST_REGISTER;
}

uint16_t Controller::reg(int address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inBank(address) ? registers()[address] : 0;
}

void Controller::setReg(int address, uint16_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (inBank(address))
        registers()[address] = value;
}

void Controller::tick() {
    std::lock_guard<std::mutex> lock(mutex_);
    updateLiveData();
}

bool Controller::accepts(int function, int address, int value) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!unlocked_ && function == 6 && address == PASSWORD_REGISTER && value == PASSWORD)
        unlocked_ = true;
    return unlocked_;
}

void Controller::answer(modbus_t *ctx, const uint8_t *query, int length) {
    int function = query[1];
    int address = query[2] << 8 | query[3];
    int count = function == 3 ? (query[4] << 8 | query[5]) : 1;
    if (function != 3 && function != 6) {
        modbus_reply_exception(ctx, query, MODBUS_EXCEPTION_ILLEGAL_FUNCTION);
        return;
    }
    bool known = count >= 1;
    for (int a = address; known && a < address + count; ++a)
        known = IsControllerRegister(a) && !(function == 6 && IsLiveRegister(a));
    if (!known) {
        modbus_reply_exception(ctx, query, MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (function == 6 && refused_.count(address)) {
        modbus_reply_exception(ctx, query, MODBUS_EXCEPTION_ILLEGAL_DATA_VALUE);
        return;
    }
    int before = registers()[address];
    modbus_reply(ctx, query, length, mapping_);
    if (function == 6)
        carryOutCommand(address, before);
}

void Controller::refuse(int address, bool refused) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (refused)
        refused_.insert(address);
    else
        refused_.erase(address);
}

void Controller::loadFactoryParameters() {
    uint16_t *r = registers();
    for (int a = FIRST_REGISTER; a < LIVE_FIRST; ++a)
        r[a] = 0;
    for (auto [address, value] : factoryParameters)
        r[address] = static_cast<uint16_t>(value);
}

void Controller::setDefects(const Defects &defects) {
    std::lock_guard<std::mutex> lock(mutex_);
    defects_ = defects;
}

Controller::Defects Controller::defects() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return defects_;
}

// Called with the lock held, after the reply: the command registers act on their write.
void Controller::carryOutCommand(int address, int before) {
    uint16_t *r = registers();
    if (address == TEST_ENABLE_REGISTER && r[address] == 0 && defects_.noSafeState) {
        r[address] = static_cast<uint16_t>(before); // echoed, but not taken
        return;
    }
    if (address == RESTORE_FACTORY_REGISTER && r[address] == 1) {
        loadFactoryParameters();
        r[RESTORE_STATUS_REGISTER] = 3; // "restore ok, please power off"
    } else if (address == PARAMETER_STORE_REGISTER && r[address] == 1) {
        r[PARAMETER_STORE_REGISTER] = 0; // stored: the command is done
    }
}

// Live data of a scooter riding gently: about 48 V, speed and throttle rising and
// falling, warm temperatures, the hall state stepping through its six positions.
void Controller::updateLiveData() {
    if (frozen_)
        return;
    ++tick_;
    double t = static_cast<double>(tick_) / 10.0; // seconds at 100 ms a tick
    double ride = 0.5 + 0.5 * std::sin(t / 4.0);
    double battery = 48.0 + 0.6 * std::sin(t / 7.0) - 1.5 * ride;
    double throttle = 0.9 + 2.6 * ride;
    int speed = static_cast<int>(std::lround(650.0 * ride));
    static const int hallSequence[] = {1, 3, 2, 6, 4, 5};
    auto volts600 = [](double v) {
        return static_cast<uint16_t>(std::lround(v * 32767.0 / 600.0));
    };
    auto volts5 = [](double v) { return static_cast<uint16_t>(std::lround(v * 32767.0 / 5.0)); };

    uint16_t *r = registers();
    r[2748] = speed > 5 ? 24 : 21;                           // running / stop brake
    r[2749] = volts600(battery);                             // battery voltage
    r[2750] = volts600(2.0 * ride);                          // weaken current command
    r[2751] = volts600(1.9 * ride);                          // weaken current feedback
    r[2752] = volts600(12.0 * ride);                         // torque command
    r[2753] = 0;                                             // e-brake torque command
    r[2754] = static_cast<uint16_t>(36 + (tick_ / 300) % 4); // controller temperature
    r[2755] = static_cast<uint16_t>(42 + (tick_ / 200) % 5); // motor temperature
    r[2756] = volts5(0.0);                                   // e-brake throttle
    r[2757] = static_cast<uint16_t>(speed);                  // motor speed
    r[2758] = static_cast<uint16_t>(hallSequence[(tick_ / 2) % 6]);
    updateTestMode(r);
    if (defects_.hallStuck >= 1 && defects_.hallStuck <= 3)
        r[2758] &= static_cast<uint16_t>(~(1u << (defects_.hallStuck - 1)));
    r[2759] = volts5(throttle);                                   // throttle voltage
    r[2760] = static_cast<uint16_t>(speed > 5 ? 0x0000 : 0x0002); // brake while stopped
    r[2761] = 0x0001;
    // 2762..2764 fault words: left as set (tests and the console set them)
    r[2765] = 0;
    for (int i = 0; i < 6; ++i)
        r[2767 + i] = static_cast<uint16_t>(hallSequence[i]);
}

// The test modes, as a real controller plays them: with test enable on and the control
// mode a test, the D and Q currents follow their set-points with a first-order lag (a
// 0.2 s time constant) and a little noise, and the electrical angle (and with it the hall
// state) follows the angle selection: fixed at the set-point angle, or turning at the
// set-point frequency. Out of them the currents fall back to the ride's.
void Controller::updateTestMode(uint16_t *r) {
    auto word = [&](int address) { return static_cast<double>(static_cast<int16_t>(r[address])); };
    bool testing = r[CONTROL_MODE_REGISTER] != 0 && r[TEST_ENABLE_REGISTER] != 0;
    constexpr double rawPerAmp = 32767.0 / 600.0;
    auto current = [](double raw) {
        return static_cast<uint16_t>(
            static_cast<int16_t>(std::lround(std::clamp(raw, -32768.0, 32767.0))));
    };
    double offset = defects_.currentOffsetA * rawPerAmp;
    if (!testing) { // the ride's currents, the lag starting from them
        currentD_ = word(2751);
        currentQ_ = word(2752);
        r[2751] = current(currentD_ + offset);
        return;
    }
    constexpr double lag = 0.39346934; // 1 - e^(-0.1 s / 0.2 s): one tick of the lag
    currentD_ += lag * (word(2652) - currentD_);
    currentQ_ += lag * (word(2656) - currentQ_);
    auto noisy = [&](double raw) {
        noise_ = noise_ * 1664525u + 1013904223u; // a few raw steps either way
        return raw + static_cast<double>(static_cast<int>(noise_ >> 29) - 4) * 0.5;
    };
    r[2751] = current(noisy(currentD_) + offset);
    r[2750] = r[2652]; // the commands are the set-points
    r[2752] = current(noisy(currentQ_));
    double frequencyHz = word(2657) * 1000.0 / 32767.0;
    if (r[ANGLE_SELECTION_REGISTER] == 1)
        angle_ = word(2661) * 360.0 / 32767.0;
    else if (r[ANGLE_SELECTION_REGISTER] == 2)
        angle_ += frequencyHz * 360.0 * 0.1;
    angle_ = std::fmod(std::fmod(angle_, 360.0) + 360.0, 360.0);
    static const int hallSequence[] = {1, 3, 2, 6, 4, 5};
    if (r[ANGLE_SELECTION_REGISTER] != 0)
        r[2758] = static_cast<uint16_t>(hallSequence[static_cast<int>(angle_ / 60.0) % 6]);
    r[2757] = static_cast<uint16_t>(std::lround(std::fabs(frequencyHz) * 15.0)); // 4 pole pairs
}

} // namespace qensim
