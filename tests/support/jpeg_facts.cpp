#include "tests/support/jpeg_facts.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <memory>

namespace testsupport {
namespace {
struct Err {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};
void onError(j_common_ptr c) { std::longjmp(reinterpret_cast<Err*>(c->err)->jump, 1); }
struct Ctx {
    jpeg_decompress_struct cinfo{};
    Err err{};
    QByteArray data;
    ~Ctx() { jpeg_destroy_decompress(&cinfo); }
};
}  // namespace

std::optional<JpegFacts> inspectJpeg(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    auto ctx = std::make_unique<Ctx>();
    ctx->data = file.readAll();
    ctx->cinfo.err = jpeg_std_error(&ctx->err.pub);
    ctx->err.pub.error_exit = onError;
    jpeg_create_decompress(&ctx->cinfo);
    if (setjmp(ctx->err.jump)) return std::nullopt;
    jpeg_mem_src(&ctx->cinfo, reinterpret_cast<const unsigned char*>(ctx->data.constData()),
                 static_cast<unsigned long>(ctx->data.size()));
    jpeg_read_header(&ctx->cinfo, TRUE);
    JpegFacts facts;
    facts.width = static_cast<int>(ctx->cinfo.image_width);
    facts.height = static_cast<int>(ctx->cinfo.image_height);
    facts.components = ctx->cinfo.num_components;
    facts.progressive = ctx->cinfo.progressive_mode != 0;
    facts.jfif = ctx->cinfo.saw_JFIF_marker != 0;
    if (ctx->cinfo.quant_tbl_ptrs[0] != nullptr) facts.firstLuminanceQuant = ctx->cinfo.quant_tbl_ptrs[0]->quantval[0];
    return facts;
}

}  // namespace testsupport
