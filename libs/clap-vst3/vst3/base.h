/*
 * Declares the VST3 basics by hand: fixed-width typedefs, result codes per platform, a 16-byte Uid
 * built from four words, and FUnknown, which every interface extends. queryInterface
 * implementations compare the host's TUID against the Uid constants with matches. Every interface
 * method is declared with KORVO_VST3_API so its calling convention agrees with the host's.
 */
#pragma once

// Our declarations of the VST3 binary interface: fundamental types, result
// codes, interface ids and FUnknown. Interfaces are C++ classes of pure virtual
// functions with no virtual destructor, so their vtables match the host's
// (single inheritance, declaration order).

#include <cstdint>
#include <cstring>

#if defined(_WIN32)
// On Windows every interface method uses __stdcall. Elsewhere the macro expands to nothing and the
// default convention applies.
#define KORVO_VST3_API __stdcall
#else
#define KORVO_VST3_API
#endif

namespace mosswork::vst3 {

using int8 = std::int8_t;
using uint8 = std::uint8_t;
using int16 = std::int16_t;
using uint16 = std::uint16_t;
using int32 = std::int32_t;
using uint32 = std::uint32_t;
using int64 = std::int64_t;
using uint64 = std::uint64_t;
using tresult = int32;
using TBool = uint8;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using FIDString = const char8*;
using String128 = TChar[128];
using TUID = char[16];

using ParamID = uint32;
using ParamValue = double;
using SampleRate = double;
using TSamples = int64;
using TQuarterNotes = double;
using SpeakerArrangement = uint64;
using MediaType = int32;
using BusDirection = int32;
using BusType = int32;
using IoMode = int32;
using UnitID = int32;
using CtrlNumber = int16;
using Sample32 = float;
using Sample64 = double;

// Result codes. On Windows they are the COM HRESULTs; elsewhere small numbers.
#if defined(_WIN32)
inline constexpr tresult kNoInterface = static_cast<tresult>(0x80004002L);
inline constexpr tresult kResultOk = 0;
// kResultTrue equals kResultOk, so answering true and succeeding both return 0. kResultFalse is 1
// on both platforms.
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = static_cast<tresult>(0x80070057L);
inline constexpr tresult kNotImplemented = static_cast<tresult>(0x80004001L);
inline constexpr tresult kInternalError = static_cast<tresult>(0x80004005L);
inline constexpr tresult kNotInitialized = static_cast<tresult>(0x8000FFFFL);
inline constexpr tresult kOutOfMemory = static_cast<tresult>(0x8007000EL);
#else
// Off Windows the codes are small integers, and kNoInterface is the only negative one.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kResultOk = 0;
inline constexpr tresult kResultTrue = kResultOk;
inline constexpr tresult kResultFalse = 1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;
#endif

// An interface or class id as 16 bytes. Interface ids are written as four
// 32-bit words; on Windows the bytes follow the COM GUID layout (the first
// word and the two halves of the second little-endian), elsewhere plain
// big-endian order.
struct Uid {
  // The bytes sit in the order they are compared with a host's TUID.
  char bytes[16];

  // Being constexpr, each interface id below is computed at compile time.
  static constexpr Uid from_words(uint32 l1, uint32 l2, uint32 l3, uint32 l4) {
    Uid uid{};
    // b takes the byte of v that starts shift bits up, so b(0x11223344, 8) is 0x33.
    const auto b = [](uint32 v, int shift) { return static_cast<char>((v >> shift) & 0xFF); };
#if defined(_WIN32)
    // On Windows the first word is written low byte first, so 0x11223344 gives 44 33 22 11. The
    // second word puts its upper 16-bit half first, each half low byte first, so 0xAABBCCDD gives
    // BB AA DD CC.
    const char head[8] = {b(l1, 0), b(l1, 8), b(l1, 16), b(l1, 24), b(l2, 16), b(l2, 24), b(l2, 0), b(l2, 8)};
#else
    const char head[8] = {b(l1, 24), b(l1, 16), b(l1, 8), b(l1, 0), b(l2, 24), b(l2, 16), b(l2, 8), b(l2, 0)};
#endif
    // The last eight bytes are most significant first on every platform, as are all sixteen off
    // Windows.
    const char tail[8] = {b(l3, 24), b(l3, 16), b(l3, 8), b(l3, 0), b(l4, 24), b(l4, 16), b(l4, 8), b(l4, 0)};
    for (int i = 0; i < 8; ++i) {
      uid.bytes[i] = head[i];
      uid.bytes[8 + i] = tail[i];
    }
    return uid;
  }

  // A null pointer never matches; any other pointer must offer at least 16 readable bytes.
  bool matches(const char* other) const { return other != nullptr && std::memcmp(bytes, other, 16) == 0; }
};

// With no virtual destructor, objects free themselves in their own release and are never deleted
// through an interface pointer.
class FUnknown {
 public:
  // Declaration order fixes the vtable slots: queryInterface, addRef and release come before any
  // derived interface's methods.
  virtual tresult KORVO_VST3_API queryInterface(const TUID iid, void** obj) = 0;
  // In EditorView, addRef and release answer the count after the change.
  virtual uint32 KORVO_VST3_API addRef() = 0;
  virtual uint32 KORVO_VST3_API release() = 0;
};

namespace iid {
// EditorView::queryInterface accepts this id and IPlugView's, answering the same pointer for both.
inline constexpr Uid FUnknown = Uid::from_words(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
inline constexpr Uid IPluginBase = Uid::from_words(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
inline constexpr Uid IPluginFactory = Uid::from_words(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
inline constexpr Uid IPluginFactory2 = Uid::from_words(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
inline constexpr Uid IPluginFactory3 = Uid::from_words(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
inline constexpr Uid IComponent = Uid::from_words(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
inline constexpr Uid IAudioProcessor = Uid::from_words(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
inline constexpr Uid IProcessContextRequirements =
    Uid::from_words(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
inline constexpr Uid IEditController = Uid::from_words(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
inline constexpr Uid IMidiMapping = Uid::from_words(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
inline constexpr Uid IConnectionPoint = Uid::from_words(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
inline constexpr Uid IMessage = Uid::from_words(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
inline constexpr Uid IAttributeList = Uid::from_words(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
inline constexpr Uid IComponentHandler = Uid::from_words(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
inline constexpr Uid IHostApplication = Uid::from_words(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
inline constexpr Uid IBStream = Uid::from_words(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
inline constexpr Uid IParamValueQueue = Uid::from_words(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
inline constexpr Uid IParameterChanges = Uid::from_words(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
inline constexpr Uid IEventList = Uid::from_words(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
inline constexpr Uid IPlugView = Uid::from_words(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
inline constexpr Uid IPlugFrame = Uid::from_words(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
}  // namespace iid

}  // namespace mosswork::vst3
