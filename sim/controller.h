// The controller as the tool sees it: its holding registers (parameters, live data that
// moves, the password register), its lock until the password arrives, and the commands
// that restore and store the parameters.
#pragma once

#include <modbus.h> // libmodbus

#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>

namespace qensim {

constexpr int PASSWORD_REGISTER = 5185;
constexpr int PASSWORD = 0x5D00;
constexpr int FIRST_REGISTER = 2548;
constexpr int LAST_REGISTER = PASSWORD_REGISTER;
constexpr int LIVE_FIRST = 2748;
constexpr int LIVE_COUNT = 26;
constexpr int RESTORE_FACTORY_REGISTER = 2654;
constexpr int PARAMETER_STORE_REGISTER = 2655;
constexpr int RESTORE_STATUS_REGISTER = 2773;
// The test modes' registers: test enable, the control mode, the angle's source.
constexpr int TEST_ENABLE_REGISTER = 2650;
constexpr int CONTROL_MODE_REGISTER = 2651;
constexpr int ANGLE_SELECTION_REGISTER = 2658;

// The registers the controller has: six parameter groups, the live block, the password.
bool IsControllerRegister(int address);
// The live block, which the controller only lets read.
bool IsLiveRegister(int address);

class Controller {
  public:
    explicit Controller(bool requirePassword);
    ~Controller();
    Controller(const Controller &) = delete;
    Controller &operator=(const Controller &) = delete;

    // Raw 16-bit register words; 0 (and nothing stored) outside the register bank.
    uint16_t reg(int address) const;
    void setReg(int address, uint16_t value);

    // One 100 ms step of the ride: the live data moves, unless frozen.
    void tick();
    void freeze(bool frozen) { frozen_ = frozen; }

    // Writes to address get exception 3 (illegal data value), as a controller refusing a
    // value it does not take; refuse(address, false) takes them again.
    void refuse(int address, bool refused);

    // A defective unit, for test plans to find: a hall input stuck low (1-3; 0 none), an
    // offset on the measured D current (amperes), test enable off not taken.
    struct Defects {
        int hallStuck = 0;
        double currentOffsetA = 0;
        bool noSafeState = false;
    };
    void setDefects(const Defects &defects);
    Defects defects() const;

    bool unlocked() const { return unlocked_; }
    void lock() { unlocked_ = false; }

    // Whether the controller answers this request: once unlocked, everything; before, only
    // the password write, which unlocks it.
    bool accepts(int function, int address, int value);
    // Answers an accepted request: an exception for a function other than 3 and 6 (code 1),
    // for registers it does not have or a write to the live block (code 2); otherwise
    // libmodbus's reply, after which a command it wrote is carried out.
    void answer(modbus_t *ctx, const uint8_t *query, int length);

  private:
    void loadFactoryParameters();
    void updateLiveData();
    void updateTestMode(uint16_t *r);
    void carryOutCommand(int address, int before);
    uint16_t *registers() const; // indexed by register address

    mutable std::mutex mutex_;
    modbus_mapping_t *mapping_ = nullptr;
    std::set<int> refused_;
    std::atomic<bool> frozen_{false};
    std::atomic<bool> unlocked_{false};
    long long tick_ = 0;
    Defects defects_;
    // The test modes' state: the currents' lagging values (raw), the electrical angle.
    double currentD_ = 0;
    double currentQ_ = 0;
    double angle_ = 0;
    uint32_t noise_ = 12345;
};

} // namespace qensim
