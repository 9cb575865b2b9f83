// -totext and -fromtext: a demo as text, and the demo built from a text.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "edit/jobs.h"
#include "edit/job.h"
#include "names.h"
#include "report/report.h"
#include "edit/demo_to_text.h"
#include "edit/demo_text.h"

namespace {

// Text goes to Out in pieces of about this size.
constexpr std::size_t piece = 1 << 16;

// A refusal after the progress line has begun ends that line first.
failure refused_at(const job_files& job, std::string message, exit_code code)
{
    return refusal(code, (job.progress ? "\n" : "") + std::move(message));
}

}  // namespace

job_result totext_it(const options& o)
{
    job_files job(o.marks);
    if (job_result failed = load_in(o.file, o.game, job.in))
        return failed;
    const demo& d = job.in.loaded;
    if (job_result failed = create_out(job, o.out))
        return failed;
    if (!progress(job, o.file, o.out, "as text") || !say(job, "."))
        return job_failed(job);
    // The text goes to Out as it is made. A positive result is reported as a system error in
    // reading In; a negative one goes to job_failed.
    const int error = demo_to_text(
        d, job.in.file, [&job](std::string_view text) { return job.out.write(text.data(), text.size()); },
        [&job]() { return dot(job); });
    if (error > 0)
        return system_failure(read_failed, error);
    if (error < 0)
        return job_failed(job);
    return close_job(job, d.mtime);
}

// In is read as plain text, not loaded as a demo: only its name, file and status are set, which
// close_job needs to find it unchanged.
job_result fromtext_it(const options& o)
{
    job_files job(o.marks);
    demo_in& in = job.in;
    in.name = o.file;
    errno = 0;
    in.file = open_demo(o.file, open_mode::read, in.loaded_status);
    if (!in.file.is_open()) {
        failure f = refusal(exit_code::failed, "Cannot open In.LMP - \"" + printable(o.file) + "\"\n");
        f.note = reason_line(o.file, errno);
        return f;
    }
    if (job_result failed = create_out(job, o.out))
        return failed;
    if (!progress(job, o.file, o.out, "from text"))
        return job_failed(job);

    demo_text_reader reader;
    // Bytes go out before the zeros that follow them. Pending zeros are written without waiting
    // for a full piece, so that the bytes of later lines cannot get ahead of them.
    const auto drain = [&](bool all) {
        if (!all && reader.bytes().size() < piece && !reader.pending_zeros())
            return true;
        const bool ok = job.out.write(reader.bytes().data(), reader.bytes().size());
        reader.taken();
        return ok && job.out.write_zeros(reader.take_zeros());
    };
    // The text a block at a time; a line is at most a block long.
    constexpr std::size_t block = 1 << 20;
    std::unique_ptr<char[]> buffer(new char[block]);
    std::size_t held = 0;
    std::int64_t offset = 0;
    bool ended = false;
    // Between rounds, the first held bytes of the buffer are the start of a line not yet ended,
    // and offset is where the next read begins.
    while (!ended) {
        errno = 0;
        const std::int64_t got = in.file.read_at(buffer.get() + held, block - held, offset);
        if (got < 0)
            return system_failure(read_failed, errno);
        offset += got;
        held += static_cast<std::size_t>(got);
        // block - held is never 0 at the read, as a full block without a line feed is refused
        // below; so 0 bytes read means the end of the text.
        ended = got == 0;
        std::size_t from = 0;
        while (true) {
            // A result above 0 is how many bytes the reader took by itself; 0 leaves the next line
            // to the search below.
            if (const std::size_t n = reader.repeated_line(buffer.get() + from, held - from)) {
                from += n;
                if (!drain(false))
                    return job_failed(job);
                continue;
            }
            const char* lf = static_cast<const char*>(std::memchr(buffer.get() + from, '\n', held - from));
            // Text after the last line feed may go on in the next read, so it waits; once the text
            // has ended, it is taken as the last line.
            if (lf == nullptr && !(ended && from < held))
                break;
            const std::size_t to = lf != nullptr ? static_cast<std::size_t>(lf - buffer.get()) : held;
            if (auto failed = reader.line(std::string_view(buffer.get() + from, to - from)))
                return refused_at(job, std::move(*failed), exit_code::rejected);
            if (!drain(false))
                return job_failed(job);
            from = lf != nullptr ? to + 1 : held;
        }
        if (from == 0 && held == block) {
            return refused_at(job, "line " + std::to_string(reader.line_number() + 1) + ": longer than " +
                                       std::to_string(block) + " bytes\n", exit_code::rejected);
        }
        // If the buffer held "ab", a line feed and "cd", from is now 3: "cd" moves to the front,
        // held becomes 2 and the next read adds behind it.
        std::memmove(buffer.get(), buffer.get() + from, held - from);
        held -= from;
    }
    if (auto failed = reader.finish())
        return refused_at(job, std::move(*failed), exit_code::rejected);
    if (!drain(true) || !dot(job))
        return job_failed(job);
    // This comes after the last drain, since rewrite covers only bytes that Out already has, and
    // before close_job completes Out. On a FIFO or a device it fails once those bytes have been
    // sent.
    const std::string& header = reader.rewritten_header();
    if (!header.empty() && !job.out.rewrite(0, header.data(), header.size()))
        return job_failed(job);
    return close_job(job, in.loaded_status.mtime);
}
