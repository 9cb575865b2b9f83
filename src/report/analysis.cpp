// The analysis of a demo's inputs and footer.
#include "report/analysis.h"

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include "lmp/complevel.h"
#include "lmp/dsda_extension.h"
#include "lmp/input_record.h"
#include "lmp/record_reader.h"
#include "numbers.h"
#include "report/footer_report.h"

bool is_turbo(int forward, int side)
{
    return forward > turbo_limit || forward < -turbo_limit || side > turbo_limit || side < -turbo_limit;
}

namespace {


// The action bits counted, in the order of enum action.
constexpr int action_bits[action_count] = {dsda_action::jump, dsda_action::save, dsda_action::load, dsda_action::god,
                                           dsda_action::noclip};
constexpr unsigned char counted_actions =
    dsda_action::jump | dsda_action::save | dsda_action::load | dsda_action::god | dsda_action::noclip;

}  // namespace

button_event event_of(int buttons)
{
    if ((buttons & button_bits::special) != 0) {
        switch (buttons & button_bits::special_kind) {
        case button_bits::pause:
            return button_event::pause;
        case button_bits::save:
            return button_event::save;
        default:
            return button_event::none;
        }
    }
    const bool join = (buttons & button_bits::join) != 0 && (buttons & button_bits::change) == 0;
    return join ? button_event::join : button_event::none;
}

int save_slot(int buttons)
{
    return (buttons & button_bits::slot_mask) >> button_bits::slot_shift;
}

namespace {

// A byte of a forward or side move that may be turbo: 51 to 127 and -128
// to -51, which as unsigned bytes are 51 to 205.
constexpr unsigned char far_low = turbo_limit + 1;
constexpr unsigned char far_span = 256 - 2 * (turbo_limit + 1) + 1;  // 155 values from far_low on
// The bits of a buttons byte without which it makes no event.
constexpr unsigned char event_bits = button_bits::special | button_bits::join;

constexpr std::size_t lane = 64;
// The masks repeat after a whole number of records and lanes; a block,
// whole periods of at least this many bytes, is looked at in one go.
constexpr std::size_t least_block = 4096;

std::size_t gcd(std::size_t a, std::size_t b)
{
    while (b != 0) {
        const std::size_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// Whether any of 64 bytes may be turbo or make an event: a loop of fixed
// length over bytes and masks that compilers turn into vector code.
inline void look(const unsigned char* bytes, const unsigned char* moves, const unsigned char* buttons,
                 unsigned char* seen)
{
    for (std::size_t j = 0; j < lane; j++) {
        const unsigned char b = bytes[j];
        const unsigned char far = static_cast<unsigned char>(b - far_low) < far_span ? 0xff : 0;
        seen[j] |= static_cast<unsigned char>((far & moves[j]) | (b & buttons[j]));
    }
}

int signed_byte(unsigned char b)
{
    return b < 128 ? b : b - 256;
}

}  // namespace

input_tally::input_tally(const input_columns& columns, int players)
    : columns_(columns), record_bytes_(static_cast<std::size_t>(std::max(1, columns.stride * players)))
{
    period_ = record_bytes_ / gcd(record_bytes_, lane) * lane;
    period_ *= (least_block + period_ - 1) / period_;
    moves_.assign(period_, 0);
    buttons_.assign(period_, 0);
    const auto input = static_cast<std::size_t>(columns.stride);
    const auto mark = [&](std::vector<unsigned char>& mask, int field_at, unsigned char bits) {
        for (std::size_t at = 0; field_at >= 0 && input > 0 && at < period_; at += input)
            mask[at + static_cast<std::size_t>(field_at)] = bits;
    };
    mark(moves_, columns.forward_at, 0xff);
    mark(moves_, columns.side_at, 0xff);
    mark(buttons_, columns.buttons_at, event_bits);
    mark(buttons_, columns.action_at, counted_actions);
}

void input_tally::add(int forward, int side, int buttons)
{
    if (!counts_.turbo && is_turbo(forward, side)) {
        counts_.turbo = true;
        std::fill(moves_.begin(), moves_.end(), 0);  // found: the moves need no more looks
    }
    switch (event_of(buttons)) {
    case button_event::pause:
        counts_.pauses++;
        break;
    case button_event::save:
        counts_.saves++;
        break;
    case button_event::join:
        counts_.joins++;
        break;
    case button_event::none:
        break;
    }
}

void input_tally::add_action(int action_byte)
{
    for (std::size_t k = 0; k < action_count; k++) {
        if ((action_byte & action_bits[k]) != 0)
            counts_.actions[k]++;
    }
}

void input_tally::add_exactly(const unsigned char* bytes, std::size_t records)
{
    const auto input = static_cast<std::size_t>(columns_.stride);
    const auto value = [](const unsigned char* in, int at, bool is_signed) {
        return at < 0 ? 0 : is_signed ? signed_byte(in[at]) : in[at];
    };
    for (const unsigned char* at = bytes; at < bytes + records * record_bytes_; at += input) {
        add(value(at, columns_.forward_at, true), value(at, columns_.side_at, true),
            value(at, columns_.buttons_at, false));
        if (columns_.action_at >= 0)
            add_action(at[columns_.action_at]);
    }
}

void input_tally::add_records(const unsigned char* bytes, std::size_t records)
{
    // Most blocks have neither: each is looked at in one pass, and only one
    // that has either is counted input by input.
    const std::size_t per_block = period_ / record_bytes_;
    std::size_t r = 0;
    for (; records - r >= per_block; r += per_block) {
        const unsigned char* block = bytes + r * record_bytes_;
        unsigned char seen[lane] = {};
        for (std::size_t at = 0; at < period_; at += lane)
            look(block + at, moves_.data() + at, buttons_.data() + at, seen);
        unsigned char any = 0;
        for (const unsigned char s : seen)
            any |= s;
        if (any != 0)
            add_exactly(block, per_block);
    }
    add_exactly(bytes + r * record_bytes_, records - r);
}

namespace {

constexpr std::size_t digest_digits = 32;
constexpr std::size_t most_number_digits = 16;

}  // namespace

std::optional<signed_features> signed_line(std::string_view features)
{
    const std::size_t line_end = features.find('\n');
    if (line_end == std::string_view::npos)
        return std::nullopt;
    std::string_view line = features.substr(line_end + 1);
    if (line.substr(0, 2) != "0x")
        return std::nullopt;
    line.remove_prefix(2);
    const std::size_t dash = line.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > most_number_digits)
        return std::nullopt;
    signed_features s;
    for (const char c : line.substr(0, dash)) {
        const int d = hex_value(c);
        if (d < 0)
            return std::nullopt;
        s.number = s.number << 4 | static_cast<std::uint64_t>(d);
    }
    line.remove_prefix(dash + 1);
    if (line.size() < digest_digits || line.find_first_not_of('\0', digest_digits) != std::string_view::npos)
        return std::nullopt;
    s.digest = std::string(line.substr(0, digest_digits));
    return s;
}

bool signature_valid(const signed_features& line, md5 demo_digest)
{
    unsigned char number[8];
    for (int i = 0; i < 8; i++)
        number[i] = static_cast<unsigned char>(line.number >> (8 * i));
    demo_digest.add(number, sizeof number);
    return demo_digest.hex() == line.digest;
}

command_line_facts facts_of(std::string_view command_line)
{
    command_line_facts f;
    const option_found level = option_in(command_line, "-complevel");
    if (level.value && !level.value->empty() && level.value->size() <= 9 &&
        level.value->find_first_not_of("0123456789") == std::string::npos)
        f.complevel = std::stoi(*level.value);
    f.iwad = files_of(command_line).iwad;
    f.solo_net = option_in(command_line, "-solo-net").present;
    f.coop_spawns = option_in(command_line, "-coop_spawns").present;
    return f;
}

bool category_other(const category_facts& f)
{
    return f.turbo || f.dsda || f.solo_net || f.coop_spawns || (f.skill != 4 && f.skill != 5) ||
           (f.skill == 5 && f.nomonsters) || (f.skill == 4 && (f.respawn || f.fast));
}

namespace {

// Where the analysis reads an input of the layout.
input_columns columns_of(const header_layout& layout)
{
    const input_record& in = layout.input;
    return {in.plain_bytes(), in.offset_of(input_name::forward), in.offset_of(input_name::side),
            in.offset_of(input_name::buttons), in.action_at()};
}

// What one reader found over a part of the records.
struct part {
    input_counts counts;
    records_end end;
};

// The records from first on, up to limit, which is the end of the file
// or where the next part starts, and no more than records of them: the
// whole tics the report counts, whose last byte, where no end marker
// stands before, is taken for one. digest, where there is one, takes
// their bytes.
part tally_part(const demo& d, const host_file& file, std::int64_t first, std::int64_t limit, std::int64_t records,
                md5* digest)
{
    record_reader reader(d.layout, d.present, first, limit, reader_of(file));
    const input_record& input = d.layout.input;
    // After a DSDA extension, an action byte follows each input; where
    // every action in a run asks for no more bytes, as nearly all do, the
    // run is records of one size.
    const input_columns columns = columns_of(d.layout);
    input_tally tally(columns, d.players);
    const auto plain_bytes = static_cast<std::size_t>(d.players * columns.stride);
    const input_places places = places_of(input);
    for (std::int64_t left = records; left > 0;) {
        const record_run* run = reader.next_run();
        if (run == nullptr)
            break;
        const auto taken = static_cast<std::size_t>(std::min(run->count, left));
        left -= static_cast<std::int64_t>(taken);
        if (!input.actions || run->size == static_cast<std::size_t>(run->count) * plain_bytes) {
            if (digest != nullptr)
                digest->add(run->bytes, taken * plain_bytes);
            tally.add_records(run->bytes, taken);
            continue;
        }
        // Actions that ask for more bytes: the inputs one by one.
        const unsigned char* at = run->bytes;
        for (std::size_t r = 0; r < taken; r++) {
            for (int p = 0; p < d.players; p++) {
                const tic_input in{p, at, 0, &input, &places};
                const int action = in.action();
                tally.add(in.forward(), in.side(), in.buttons());
                tally.add_action(action);
                at += input.plain_bytes() + in.action_byte_count();
            }
        }
        if (digest != nullptr)
            digest->add(run->bytes, static_cast<std::size_t>(at - run->bytes));
    }
    return {tally.counts(), reader.skip_to_end()};
}

// The most threads that read one demo's records, each a part of them, and
// the least bytes worth a thread.
constexpr unsigned most_parts = 4;
constexpr std::int64_t least_part = 16 << 20;

// The records of a large demo in parts side by side, split where the
// loader found records to start: the counts add up the same in any
// order, and reading copies more at once on several cores. A part that
// ends at an end marker is the last that counts.
part tally_side_by_side(const demo& d, const host_file& file)
{
    const tic_records& t = d.tics;
    const std::int64_t first = d.layout.size();
    const double counted = std::max(0.0, t.count());
    const auto records = static_cast<std::int64_t>(counted);
    const std::int64_t bytes = t.offset_of(records) - first;
    const auto parts = static_cast<unsigned>(std::max<std::int64_t>(
        1, std::min<std::int64_t>({most_parts, std::max(1u, std::thread::hardware_concurrency()), bytes / least_part})));
    const std::int64_t each = (records + parts - 1) / parts;
    std::vector<part> found(parts);
    const auto run = [&](unsigned k) {
        const std::int64_t start = std::min(records, each * k);
        const std::int64_t stop = k + 1 < parts ? std::min(records, each * (k + 1)) : records;
        const std::int64_t from = k == 0 ? first : t.offset_of(start);
        const std::int64_t limit = k + 1 < parts ? t.offset_of(stop) : d.file_size;
        found[k] = tally_part(d, file, from, limit, stop - start, nullptr);
    };
    std::vector<std::thread> helpers;
    for (unsigned k = 1; k < parts; k++) {
        try {
            helpers.emplace_back(run, k);
        } catch (const std::system_error&) {
            run(k);  // no thread to be had: this one reads that part too
        }
    }
    run(0);
    for (std::thread& h : helpers)
        h.join();
    part all = found[0];
    for (unsigned k = 1; k < parts && !all.end.marker && all.end.error == 0; k++) {
        const input_counts& c = found[k].counts;
        all.counts.turbo = all.counts.turbo || c.turbo;
        all.counts.pauses += c.pauses;
        all.counts.saves += c.saves;
        all.counts.joins += c.joins;
        for (std::size_t i = 0; i < action_count; i++)
            all.counts.actions[i] += c.actions[i];
        all.end = found[k].end;
    }
    return all;
}

bool flag_set(const demo& d, field f)
{
    return d.layout.has(f) && d.field(f) != 0;
}

}  // namespace

outcome<analysis_values> analyse(demo& d, const host_file& file, bool end_known)
{
    analysis_values a;
    a.dsda = d.layout.extension != 0;
    const part p = tally_side_by_side(d, file);
    if (p.end.error != 0)
        return system_failure(read_failed, p.end.error);
    a.inputs = p.counts;
    // Loaded without its end, the demo ends where this walk stopped.
    if (!end_known && d.file_size > d.layout.size()) {
        if (job_result failed = end_tics(d, file, p.end))
            return std::move(*failed);
    }

    // A PWAD footer with a FEATURES lump signs the demo's bytes up to and
    // including the end marker: read once more, in order.
    if (d.after && d.after->kind == footer_kind::pwad && d.after->has_features) {
        const std::optional<signed_features> line = signed_line(d.after->features);
        a.signature = false;
        if (line) {
            md5 digest;
            digest.add(d.header);
            const auto records = static_cast<std::int64_t>(std::max(0.0, d.tics.count()));
            const part signed_part = tally_part(d, file, d.layout.size(), d.file_size, records, &digest);
            if (signed_part.end.error != 0)
                return system_failure(read_failed, signed_part.end.error);
            digest.add(signed_part.end.partial);
            const unsigned char marker = end_marker;
            digest.add(&marker, 1);
            a.signature = signed_part.end.marker && signature_valid(*line, digest);
        }
    }

    const command_line_facts facts = d.after ? facts_of(footer_values_of(*d.after).command_line) : command_line_facts{};
    a.complevel = dos_complevel(d.layout, d.header, facts.complevel, facts.iwad);
    category_facts c;
    c.turbo = a.inputs.turbo;
    c.dsda = a.dsda;
    c.solo_net = facts.solo_net;
    c.coop_spawns = facts.coop_spawns;
    c.skill = d.field(field::skill) + 1;
    c.nomonsters = flag_set(d, field::nomonsters);
    c.respawn = flag_set(d, field::respawn);
    c.fast = flag_set(d, field::fast);
    a.other = category_other(c);
    return a;
}

std::string analysis_lines(const analysis_values& a)
{
    const auto number = [](const char* label, std::int64_t n) { return label + std::to_string(n) + "\n"; };
    const input_counts& in = a.inputs;
    std::string text = std::string("Turbo         : ") + (in.turbo ? "Yes" : "No") + "\n";
    text += number("Pauses        : ", in.pauses);
    text += number("Saves         : ", in.saves);
    text += number("Joins         : ", in.joins);
    if (a.dsda) {
        const auto& n = in.actions;
        text += "Actions       : " + std::to_string(n[0]) + " jump, " + std::to_string(n[1]) + " save, " +
                std::to_string(n[2]) + " load, " + std::to_string(n[3]) + " god, " + std::to_string(n[4]) +
                " noclip\n";
    }
    if (a.signature)
        text += std::string("Signature     : ") + (*a.signature ? "Valid" : "Invalid") + "\n";
    if (a.complevel)
        text += number("-complevel    : ", *a.complevel);
    if (a.other)
        text += "Category      : Other\n";
    return text;
}
