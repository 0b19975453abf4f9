// The zip container of a workbook (libzip), and the file it lives in.
#include "platform/workbook_zip.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <set>
#include <system_error>

#include "platform/durable_file.hpp"
#include "platform/workbook_xml.hpp"

namespace velmora::xlsx {

namespace fs = std::filesystem;

namespace {

// Parts above this size are not a results workbook; refusing them keeps a damaged or
// hostile file from taking all memory.
constexpr zip_uint64_t kMaxPartSize = 512ull << 20;
// A results workbook holds a handful of parts of a few MB at most; a package beyond these
// is damaged or hostile (a zip bomb) and is refused before it is expanded.
constexpr zip_uint64_t kMaxTotalSize = 256ull << 20;
// Checked against the entry count before any entry is looked at.
constexpr zip_int64_t kMaxEntries = 4096;
// The file itself is bounded too, before any of it is unpacked.
constexpr std::uint64_t kMaxFileSize = 256ull << 20;

}  // namespace

std::string read_whole_file(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int code = errno;
    // O_NOFOLLOW makes open fail with ELOOP when the name is a link, and that is reported as a
    // format error rather than a file error.
    if (code == ELOOP) throw format_error(path.string() + " is a symbolic link");
    throw file_error("cannot read " + path.string(), code);
  }
  // fstat is called on the open descriptor, so the type and size checks apply to exactly what will
  // be read.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int code = errno;
    ::close(fd);
    throw file_error("cannot read " + path.string(), code);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    throw format_error(path.string() + " is not a regular file");
  }
  // st_size is signed; it is compared as unsigned once the file is known to be regular.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxFileSize) {
    ::close(fd);
    throw format_error(path.string() + " is too large for a results workbook");
  }
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(st.st_size));
  // The file may grow after fstat; the callback answers false once the text passes the limit, and
  // the check after the read refuses an oversize result either way.
  const int code = read_pieces(fd, [&bytes](std::string_view piece) {
    bytes.append(piece);
    return bytes.size() <= kMaxFileSize;
  });
  ::close(fd);
  if (code != 0) throw file_error("cannot read " + path.string(), code);
  if (bytes.size() > kMaxFileSize)
    throw format_error(path.string() + " is too large for a results workbook");
  return bytes;
}

void replace_file(const fs::path& target, std::string_view bytes) {
  try {
    // A std::system_error from writing or committing is rethrown as a file WorkbookError that
    // keeps the error code.
    DurableFile out(target);
    out.write(bytes);
    out.commit();
  } catch (const std::system_error& e) {
    throw WorkbookError(WorkbookError::Kind::file, e.what(), e.code().value());
  }
}

std::vector<Part> unzip(const std::string& bytes, const std::string& what) {
  zip_error_t error;
  zip_error_init(&error);
  // With 0 as the free flag the source only refers to bytes, so the string must outlive the
  // archive opened on it.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (source == nullptr)
    throw format_error(what + " cannot be read: " + zip_error_strerror(&error));
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    // The archive did not take the source when opening failed, so it is freed here.
    zip_source_free(source);
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw format_error(what + " is not a workbook (" + reason + ")");
  }
  zip_error_fini(&error);

  std::vector<Part> parts;
  // Every refusal below discards the archive before throwing, and fail never returns.
  auto fail = [&](const std::string& reason) {
    zip_discard(archive);
    throw format_error(what + " is damaged: " + reason);
  };
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count > kMaxEntries) fail(std::to_string(count) + " entries are too many");
  zip_uint64_t total = 0;
  std::set<std::string> names;
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t st;
    const auto index = static_cast<zip_uint64_t>(i);
    // The name and the size are both used below, so an entry missing either is refused.
    if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) ||
        !(st.valid & ZIP_STAT_SIZE))
      fail(zip_strerror(archive));
    if (st.size > kMaxPartSize) fail(std::string(st.name) + " is too large");
    // The sizes are the declared expanded sizes and are added up before anything is expanded: 257
    // entries of 1 MiB pass 256 MiB at the 257th.
    total += st.size;
    if (total > kMaxTotalSize) fail("the parts expand to more than a workbook holds");
    // Two entries of one name leave it open which is the part, and the package could never
    // be written back.
    if (!names.insert(st.name).second) fail("the entry " + std::string(st.name) + " appears twice");
    // The buffer is sized from the declared size, and the read must fill it exactly.
    Part part{st.name, std::string(static_cast<std::size_t>(st.size), '\0')};
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (file == nullptr) fail(zip_strerror(archive));
    const zip_int64_t got = zip_fread(file, part.bytes.data(), st.size);
    // The reason is taken before zip_fclose, which ends the file handle it belongs to.
    const std::string reason = zip_file_strerror(file);
    zip_fclose(file);
    // A short read counts as damage just as a failed one does.
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) fail(part.name + ": " + reason);
    parts.push_back(std::move(part));
  }
  zip_discard(archive);  // read only: nothing to write back
  return parts;
}

std::string zip_parts(const std::vector<std::pair<std::string, std::string_view>>& parts) {
  zip_error_t error;
  zip_error_init(&error);
  // The archive is built in an empty memory buffer, and ZIP_TRUNCATE starts it with no entries.
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = buffer == nullptr ? nullptr : zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (archive == nullptr) {
    if (buffer != nullptr) zip_source_free(buffer);
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw format_error("zip: " + reason);
  }
  zip_error_fini(&error);
  zip_source_keep(buffer);  // the written archive is read back from it after zip_close

  // The fail lambda frees the buffer itself because of the zip_source_keep above.
  auto fail = [&](const std::string& reason) {
    zip_discard(archive);
    zip_source_free(buffer);
    throw format_error("zip: " + reason);
  };
  for (const auto& [name, data] : parts) {
    // A name ending in '/' becomes a folder entry, and its data is ignored.
    if (ends_with(name, "/")) {
      if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0) fail(zip_strerror(archive));
      continue;
    }
    // The buffer source only refers to the view's bytes, which are read when zip_close writes the
    // archive, so they must stay alive until then.
    zip_source_t* source = zip_source_buffer(archive, data.data(), data.size(), 0);
    if (source == nullptr) fail(zip_strerror(archive));
    if (zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
      // The archive did not take the source when adding failed, so it is freed here.
      zip_source_free(source);
      fail(zip_strerror(archive));
    }
  }
  // zip_close writes every entry into the buffer source; on failure the archive is still open and
  // fail discards it.
  if (zip_close(archive) != 0) fail(zip_strerror(archive));

  // Read the finished archive back out of the buffer source.
  std::string out;
  // The size is found by seeking to the end and asking for the position, then the whole archive is
  // read from the start.
  bool ok = zip_source_open(buffer) == 0;
  if (ok) {
    ok = zip_source_seek(buffer, 0, SEEK_END) == 0;
    const zip_int64_t size = ok ? zip_source_tell(buffer) : -1;
    ok = ok && size >= 0 && zip_source_seek(buffer, 0, SEEK_SET) == 0;
    if (ok) {
      out.resize(static_cast<std::size_t>(size));
      ok = zip_source_read(buffer, out.data(), static_cast<zip_uint64_t>(size)) == size;
    }
    zip_source_close(buffer);
  }
  // This frees the reference kept by zip_source_keep, on success and failure alike.
  zip_source_free(buffer);
  if (!ok) throw format_error("zip: cannot read back the written package");
  return out;
}

}  // namespace velmora::xlsx
