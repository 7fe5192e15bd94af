// Indonesian strings of the launcher.
#include "launcher/lang/string_tables.h"

namespace {
const LauncherStringRow kRows[] = {
    {2, "Corvanta Global"},
    {19, "Tidak dapat memperoleh informasi game."},
    {20, "Versi:"},
    {21, "unduh"},
    {22, "jumlah:"},
    {23, "Gagal menjalankan Corvanta Global."},
    {24, "corvan.dat"},
    {103, "Mengunduh informasi pembaruan terbaru"},
    {104, "Versi Anda sudah yang terbaru dan tidak perlu diperbarui."},
    {105, "Versi diperbarui"},
    {106, "Pembaruan versi terbaru selesai"},
    {108, "Memasang file paket %s"},
    {112, "Pembaruan online telah dibatalkan"},
    {114, "Terjadi kesalahan saat menulis file. Periksa apakah ruang hard disk cukup."},
    {115, "Ruang disk sementara tidak cukup, pembaruan tidak dapat diselesaikan"},
    {117, "Menghubungkan ke server pembaruan"},
    {118, "Tidak dapat terhubung ke server pembaruan."},
    {119, "Terjadi kesalahan saat mengunduh file."},
    {166, "https://www.corvanta.example/loader/en/"},
    {167, "https://www.corvanta.example/en/index.php"},
    {168, "https://www.corvanta.example/en/download.php"},
    {200, "Mulai"},
    {201, "Perbarui"},
    {202, "Bahasa"},
    {203, "Beranda"},
    {204, "Unduhan"},
    {205, "Tutup"},
    {206, "Buka halaman berita"},
    {207, "Berita"},
    {208, "Bahasa baru berlaku saat peluncur dijalankan lagi; permainan memakainya saat dijalankan lagi."},
};
}  // namespace

const LauncherStringTable kStrings1057 = {1057, kRows, sizeof kRows / sizeof kRows[0]};
