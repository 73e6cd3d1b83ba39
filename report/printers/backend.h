// The printer back-end: what the printers library asks of the print system (the printers there,
// the default one, opening one and measuring its page). The CUPS back-end asks a CUPS server
// through the print-job layer; the fixture back-end answers from a list a test gives. One
// back-end is in force for the process (ptr_set_backend); the CUPS one until another is set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What a back-end knows of one of its printers. Beyond name and device, the fields stand for
// what a saved definition gives the list's builder; a printer without one leaves them empty.
struct ptr_backend_printer {
  std::string name;           // as listed; may end in a remote-desktop suffix (" IN SESSION 3")
  std::string device;         // device name to open it by ("" = the name)
  std::string description;    // description of its definition ("" none)
  std::string station_id;     // station id of its definition
  uint32_t attributes = 0;    // attribute bits of its definition (ptr_attr_* and printer types)
  int32_t definition_id = 0;  // id of its definition, 0 none
  bool is_default = false;    // the print system's default printer
  // The page as the device reports it, in device pixels.
  int32_t dpi_x = 600, dpi_y = 600;
  int32_t physical_width = 5100, physical_length = 6600;  // Letter
  int32_t offset_x = 0, offset_y = 0;                     // unprintable left and top edges
};

// The printer information of an open printer (what the library keeps in info_buffer): the
// printer and the page it prints on unless told otherwise.
struct ptr_printer_info {
  char name[260];        // the printer's name
  char device[260];      // its device name
  int32_t paper_width;   // default paper width, tenths of a millimetre
  int32_t paper_length;  // default paper length, tenths of a millimetre
  int32_t dpi_x, dpi_y;  // device pixels per inch
};

// The page of a printer, measured: what an information device context tells.
struct ptr_page_metrics {
  int32_t dpi_x, dpi_y;                     // pixels per inch; 0 = the device tells none
  int32_t physical_width, physical_length;  // the whole paper, device pixels
  int32_t offset_x, offset_y;               // unprintable left and top edges, device pixels
};

struct ptr_driver;  // device.h

class ptr_backend {
 public:
  virtual ~ptr_backend() = default;
  // The driver that makes device contexts for this back-end's printers (the print-job
  // layer's unless a back-end has its own).
  virtual const ptr_driver *driver();
  // The printers there are, in the print system's order -> false when the print system does
  // not answer (out is then left with what it had).
  virtual bool printers(std::vector<ptr_backend_printer> *out) = 0;
  // The default printer's name ("" = none).
  virtual std::string default_printer() = 0;
  // Fills *info for the printer of that device name -> false when there is none.
  virtual bool open(const char *device, ptr_printer_info *info) = 0;
  // Measures the printer's page -> false when no device context can be made for it.
  virtual bool measure(const char *device, ptr_page_metrics *out) = 0;
};

// The back-end in force. ptr_set_backend takes the caller's back-end, which must stay alive
// while set; null restores the CUPS back-end. Changing it drops the printer list, which the
// next selection builds again from the new back-end.
ptr_backend &ptr_current_backend();
void ptr_set_backend(ptr_backend *backend);

// The CUPS back-end (the print-job layer's printers: the server's queues, then the PDF and the
// file printer).
ptr_backend &ptr_cups_backend();

// The fixture back-end: answers from the printers given, measuring each by its own fields; a
// printer whose device is in refuse_open cannot be opened, one in refuse_measure not measured
// (nor given a device context). Its driver answers while it is the back-end in force.
class ptr_fixture_backend : public ptr_backend {
 public:
  explicit ptr_fixture_backend(std::vector<ptr_backend_printer> list) : list_(std::move(list)) {}
  bool printers(std::vector<ptr_backend_printer> *out) override;
  std::string default_printer() override;
  bool open(const char *device, ptr_printer_info *info) override;
  bool measure(const char *device, ptr_page_metrics *out) override;
  // Contexts of its printers that tell each printer's own page; they draw nothing.
  const ptr_driver *driver() override;

  std::vector<ptr_backend_printer> list_;
  std::string default_name;  // the default printer's name when set, else the is_default one
  std::vector<std::string> refuse_open, refuse_measure;
  int opens = 0;                      // open calls so far
  void (*on_open)(void *) = nullptr;  // called inside each open (a test's nested call)
  void *on_open_data = nullptr;

 private:
  const ptr_backend_printer *find(const char *device) const;
};
