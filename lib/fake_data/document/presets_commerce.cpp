// The commerce presets: invoice, receipt, purchase order, packing slip, account statement, payslip and timesheet.
// Each makes its draws in a fixed order, which is not always the order its blocks show; amounts stay unrounded until
// they are written.

#include <algorithm>

#include <fmt/format.h>

#include "fake_data/document/composition.h"
#include "fake_data/document/filler.h"
#include "fake_data/document/values.h"
#include "fake_data/rng.h"

namespace tarnwhisk::fake_data::document {

namespace {

using enum Align;
constexpr FontFamily kSans = FontFamily::Helvetica;
constexpr Rgb kShade = {0.955, 0.955, 0.955};

Composition invoice() {
  const Currency currency = Currency::draw();
  const std::string company = filler::company();
  const std::string number = fmt::format("INV-{}", digits(6));
  const std::uint64_t items = 4 + uniform(5);
  Table table{.fill = std::nullopt,
              .header = {"Description", "Qty", "Unit", "Amount"},
              .rows = {},
              .widths = {3.0, 0.7, 1.0, 1.1},
              .aligns = {Left, Right, Right, Right},
              .striped = true,
              .ruled = true};
  double subtotal = 0;
  for (std::uint64_t i = 0; i < items; ++i) {
    std::string description = filler::words(3);
    const std::uint64_t quantity = 1 + uniform(11);
    const double unit_price = 20 + (880 * unit());
    const double amount = static_cast<double>(quantity) * unit_price;
    subtotal += amount;
    table.rows.push_back(
        {std::move(description), fmt::format("{}", quantity), currency.money(unit_price), currency.money(amount)});
  }
  const double vat = 0.2 * subtotal;
  const double total = subtotal + vat;
  const std::string street = filler::street_address();
  const std::string name = filler::name();
  const std::string city = filler::city();

  Composition c;
  c.blocks.emplace_back(heading(fmt::format("Invoice {}", number), 1));
  c.blocks.emplace_back(KeyValues{{{"From", fmt::format("{}, {}", company, street)},
                                   {"Billed to", fmt::format("{}, {}", name, city)},
                                   {"Issued", today()},
                                   {"Due", days_ahead(30)}}});
  c.blocks.emplace_back(std::move(table));
  c.blocks.emplace_back(KeyValues{{{"Subtotal", currency.money(subtotal)},
                                   {"VAT at 20%", currency.money(vat)},
                                   {"Total due", currency.money(total)}}});
  c.blocks.emplace_back(Callout{
      .text =
          fmt::format("Net 30. Reference {} on the transfer. Late payment carries interest at 8% above base.", number),
      .title = "Payment terms",
      .fill = kShade});
  const std::string email = filler::email();
  c.header = company;
  c.footer = fmt::format("{} - {}", company, email);
  c.meta.title = fmt::format("Invoice {}", number);
  c.meta.subject = "Invoice";
  return c;
}

Composition receipt() {
  const Currency currency = Currency::draw();
  const std::string shop = filler::company();
  const std::uint64_t items = 3 + uniform(7);
  Table table{.fill = std::nullopt,
              .header = {},
              .rows = {},
              .widths = {3.0, 1.0},
              .aligns = {Left, Right},
              .striped = false,
              .ruled = false};
  double subtotal = 0;
  for (std::uint64_t i = 0; i < items; ++i) {
    std::string name = filler::words(2);
    const double price = 1.2 + (40.8 * unit());
    subtotal += price;
    table.rows.push_back({std::move(name), currency.money(price)});
  }
  const double tax = 0.08 * subtotal;
  const double total = subtotal + tax;
  const std::string address = filler::street_address();
  const std::string till = digits(3);
  const std::string card = digits(4);

  Composition c;
  c.blocks.emplace_back(styled(shop, 15, 0.1, true, false, kSans, Center));
  c.blocks.emplace_back(styled(address, 9, 0.42, false, false, kSans, Center));
  c.blocks.emplace_back(styled(fmt::format("{}  Till {}", today(), till), 9, 0.42, false, false, kSans, Center));
  c.blocks.emplace_back(Rule{});
  c.blocks.emplace_back(std::move(table));
  c.blocks.emplace_back(Rule{});
  c.blocks.emplace_back(KeyValues{{{"Subtotal", currency.money(subtotal)},
                                   {"Tax", currency.money(tax)},
                                   {"Total", currency.money(total)},
                                   {"Card", fmt::format("**** {}", card)}}});
  c.blocks.emplace_back(styled("Thank you for your custom. Returns within 28 days with this receipt.", 8.5, 0.42, false,
                               true, kSans, Center));
  c.meta.title = fmt::format("Receipt - {}", shop);
  c.page_numbers = false;
  c.font = FontFamily::Courier;
  return c;
}

std::vector<std::vector<std::string>> purchase_order(std::uint64_t lines, const Currency& currency) {
  std::vector<std::vector<std::string>> rows;
  for (std::uint64_t i = 1; i <= lines; ++i) {
    std::string part = hex_code();
    std::string description = filler::words(3);
    const std::uint64_t quantity = 1 + uniform(249);
    const double unit_price = 0.4 + (319.6 * unit());
    rows.push_back({fmt::format("{}", i), std::move(part), std::move(description), fmt::format("{}", quantity),
                    currency.money(unit_price)});
  }
  return rows;
}

Composition purchase_order_preset() {
  const Currency currency = Currency::draw();
  const std::string number = fmt::format("PO-{}", digits(6));
  const std::string buyer = filler::company();
  const std::uint64_t lines = 4 + uniform(6);
  std::vector<std::vector<std::string>> rows = purchase_order(lines, currency);
  const std::string vendor = filler::company();
  const std::string ship_to = filler::street_address();

  Composition c;
  c.blocks.emplace_back(heading(fmt::format("Purchase order {}", number), 1));
  c.blocks.emplace_back(KeyValues{{{"Buyer", buyer},
                                   {"Vendor", vendor},
                                   {"Ship to", ship_to},
                                   {"Required by", days_ahead(21)},
                                   {"Incoterms", "DAP, duties paid"}}});
  c.blocks.emplace_back(Table{.fill = std::nullopt,
                              .header = {"Line", "Part", "Description", "Qty", "Unit"},
                              .rows = std::move(rows),
                              .widths = {0.5, 1.2, 3.0, 0.7, 1.0},
                              .aligns = {Right, Left, Left, Right, Right},
                              .striped = true,
                              .ruled = true});
  c.blocks.emplace_back(
      Callout{.text = "Deliveries outside the window need written agreement. Quote the order number on every document.",
              .title = "Conditions",
              .fill = kShade});
  c.blocks.emplace_back(Signatures{{"Authorised by"}});
  c.header = fmt::format("{} - {}", buyer, number);
  c.meta.title = fmt::format("Purchase order {}", number);
  return c;
}

Composition packing_slip() {
  const std::string number = fmt::format("SHP-{}", digits(7));
  const std::uint64_t lines = 5 + uniform(7);
  std::vector<std::vector<std::string>> rows;
  for (std::uint64_t i = 0; i < lines; ++i) {
    const std::uint64_t ordered = 1 + uniform(39);
    const std::uint64_t packed = uniform(ordered + 1);
    std::string sku = hex_code();
    std::string item = filler::words(3);
    rows.push_back({std::move(sku), std::move(item), fmt::format("{}", ordered), fmt::format("{}", packed),
                    fmt::format("{}", ordered - packed)});
  }
  const std::string order = fmt::format("ORD-{}", digits(6));
  const std::string recipient = filler::name();
  const std::string address = filler::street_address();
  const std::string carrier = filler::company();
  const std::string tracking = filler::token();

  Composition c;
  c.blocks.emplace_back(heading(fmt::format("Packing slip {}", number), 1));
  c.blocks.emplace_back(KeyValues{{{"Order", order},
                                   {"Ship to", fmt::format("{}, {}", recipient, address)},
                                   {"Carrier", carrier},
                                   {"Tracking", tracking},
                                   {"Packed", today()}}});
  c.blocks.emplace_back(Table{.fill = std::nullopt,
                              .header = {"SKU", "Item", "Ordered", "Packed", "Back order"},
                              .rows = std::move(rows),
                              .widths = {1.2, 3.0, 0.9, 0.9, 1.1},
                              .aligns = {Left, Left, Right, Right, Right},
                              .striped = true,
                              .ruled = true});
  c.blocks.emplace_back(styled("This is not an invoice. Check the contents against this slip on receipt.", 9, 0.42,
                               false, true, kSans, Left));
  c.header = number;
  c.meta.title = fmt::format("Packing slip {}", number);
  return c;
}

Composition payslip() {
  const Currency currency = Currency::draw();
  const std::string employer = filler::company();
  const std::string employee = filler::name();
  const double ua = unit();
  const double ub = unit();
  const double gross = 2400 + (7100 * ua);
  const double tax = (0.18 + (0.14 * ub)) * gross;
  const double pension = 0.05 * gross;
  const double net = gross - tax - pension;
  const std::string payroll = digits(8);
  const std::string tax_code = fmt::format("{}L", 1100 + uniform(250));
  const std::string account = digits(4);

  Composition c;
  c.blocks.emplace_back(heading(fmt::format("Payslip - {}", month_year()), 1));
  c.blocks.emplace_back(KeyValues{{{"Employer", employer},
                                   {"Employee", employee},
                                   {"Payroll number", payroll},
                                   {"Tax code", tax_code},
                                   {"Payment date", today()}}});
  c.blocks.emplace_back(Table{.fill = std::nullopt,
                              .header = {"Element", "This period", "Year to date"},
                              .rows = {{"Basic pay", currency.money(0.9 * gross), currency.money(9.0 * gross)},
                                       {"Allowances", currency.money(0.1 * gross), currency.money(1.1 * gross)},
                                       {"Income tax", "-" + currency.money(tax), "-" + currency.money(10 * tax)},
                                       {"Pension", "-" + currency.money(pension), "-" + currency.money(10 * pension)}},
                              .widths = {},
                              .aligns = {Left, Right, Right},
                              .striped = true,
                              .ruled = true});
  c.blocks.emplace_back(Callout{.text = fmt::format("{} paid to account ending {}", currency.money(net), account),
                                .title = "Net pay",
                                .fill = Rgb::grey(0.95)});
  c.blocks.emplace_back(styled("This payslip is a statement of pay and deductions. Keep it for your records.", 8.5,
                               0.42, false, true, kSans, Left));
  c.header = employer;
  c.meta.title = fmt::format("Payslip - {}", employee);
  return c;
}

Composition timesheet() {
  const std::string employee = filler::name();
  TarnRng rng;
  const std::uint32_t projects = 4 + (rng.next_u32() >> 30);
  std::vector<std::vector<std::string>> rows;
  for (std::uint32_t p = 0; p < projects; ++p) {
    double hours[5];
    double total = 0;
    for (double& day : hours) {
      day = 8 * unit();
      total += day;
    }
    std::vector<std::string> row{filler::label()};
    for (const double day : hours) row.push_back(fmt::format("{:.1f}", day));
    row.emplace_back("0.0");
    row.emplace_back("0.0");
    row.push_back(fmt::format("{:.1f}", total));
    rows.push_back(std::move(row));
  }
  const std::string department = filler::job_field();
  const std::string approver = filler::name();

  Composition c;
  c.blocks.emplace_back(heading("Weekly timesheet", 1));
  c.blocks.emplace_back(
      KeyValues{{{"Name", employee}, {"Week ending", today()}, {"Department", department}, {"Approver", approver}}});
  c.blocks.emplace_back(Table{.fill = std::nullopt,
                              .header = {"Project", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Total"},
                              .rows = std::move(rows),
                              .widths = {2.6, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.7, 0.9},
                              .aligns = {Left, Right, Right, Right, Right, Right, Right, Right, Right},
                              .striped = true,
                              .ruled = true});
  c.blocks.emplace_back(Signatures{{"Employee", "Approver"}});
  c.header = fmt::format("Timesheet - {}", employee);
  c.meta.title = "Weekly timesheet";
  c.landscape = true;
  return c;
}

}  // namespace

Composition statement(Rgb accent) {
  const Currency currency = Currency::draw();
  const std::string bank = filler::company();
  const double opening = 800 + (13200 * unit());
  const std::uint64_t count = 12 + uniform(14);
  std::vector<std::string> dates;
  for (std::uint64_t i = 0; i < count; ++i) dates.push_back(past_date());
  std::ranges::sort(dates);
  double balance = opening;
  std::vector<std::vector<std::string>> rows;
  for (std::string& date : dates) {
    const std::uint64_t d = uniform(10);
    const double amount = 4 + (616 * unit());
    std::string detail = filler::words(3);
    std::string out;
    std::string in;
    if (d < 7) {
      balance -= amount;
      out = currency.money(amount);
    } else {
      balance += amount;
      in = currency.money(amount);
    }
    rows.push_back({std::move(date), std::move(detail), std::move(out), std::move(in), currency.money(balance)});
  }
  const std::string holder = filler::name();
  const std::string account = fmt::format("**** {}", digits(4));
  const std::string first = digits(2);
  const std::string second = digits(2);
  const std::string third = digits(2);
  const std::string from = past_date();
  const std::string period = fmt::format("{} to {}", from, today());
  Chart chart = chart_block(ChartKind::Line, 12, accent, "Balance over the year");

  Composition c;
  c.blocks.emplace_back(heading(fmt::format("{} - Account statement", bank), 1));
  c.blocks.emplace_back(KeyValues{{{"Account holder", holder},
                                   {"Account", account},
                                   {"Sort code", fmt::format("{}-{}-{}", first, second, third)},
                                   {"Period", period},
                                   {"Opening balance", currency.money(opening)}}});
  c.blocks.emplace_back(Table{.fill = std::nullopt,
                              .header = {"Date", "Detail", "Out", "In", "Balance"},
                              .rows = std::move(rows),
                              .widths = {1.0, 2.6, 0.9, 0.9, 1.1},
                              .aligns = {Left, Left, Right, Right, Right},
                              .striped = true,
                              .ruled = true});
  c.blocks.emplace_back(std::move(chart));
  c.header = fmt::format("{} - statement", bank);
  c.footer = fmt::format("{} is authorised and regulated.", bank);
  c.meta.title = "Account statement";
  return c;
}

Composition commerce_preset(Preset kind) {
  switch (kind) {
    case Preset::Invoice: return invoice();
    case Preset::Receipt: return receipt();
    case Preset::PurchaseOrder: return purchase_order_preset();
    case Preset::PackingSlip: return packing_slip();
    case Preset::Payslip: return payslip();
    default: return timesheet();
  }
}

}  // namespace tarnwhisk::fake_data::document
