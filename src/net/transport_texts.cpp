#include "net/transport_texts.h"

#include <curl/curl.h>

#include <cstdio>

#include "net/curl_model.h"

std::string HttpStatusText(long status) {
  const char* format;
  switch (status / 100) {
    case 1:
      format = "%ld-信息，请求收到，继续处理";
      break;
    case 2:
      format = "%ld-成功，行为被成功地接受、理解和采纳";
      break;
    case 3:
      format = "%ld-重定向，为了完成请求，必须进一步执行的动作";
      break;
    case 4:
      format = "%ld-客户端错误，请求包含语法错误或者请求无法实现";
      break;
    case 5:
      format = "%ld-服务器错误，服务器不能实现一种明显无效的请求";
      break;
    default:
      format = "%ld-其他错误";
      break;
  }
  char text[128];
  std::snprintf(text, sizeof text, format, status);
  return text;
}

const char* TCUrlModel::CurlErrorText(int code) {
  switch (code) {
    case CURLE_OK:
      return "无错误";
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "不支持的协议";
    case CURLE_FAILED_INIT:
      return "初始化失败";
    case CURLE_URL_MALFORMAT:
      return "网址格式非法";
    case CURLE_COULDNT_RESOLVE_PROXY:
      return "无法解析代理名称";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "无法解析主机名称";
    case CURLE_COULDNT_CONNECT:
      return "无法连接到服务器";
    case CURLE_REMOTE_ACCESS_DENIED:
      return "拒绝访问到远程资源";
    case CURLE_HTTP_RETURNED_ERROR:
      return "HTTP响应代码表示错误";
    case CURLE_WRITE_ERROR:
      return "没有收到的数据写入到磁盘/应用";
    case CURLE_UPLOAD_FAILED:
      return "上传失败";
    case CURLE_READ_ERROR:
      return "无法打开/读取本地的数据文件/应用";
    case CURLE_OUT_OF_MEMORY:
      return "内存不足";
    case CURLE_OPERATION_TIMEDOUT:
      return "超时";
    case CURLE_RANGE_ERROR:
      return "请求超出了服务器提供的范围";
    case CURLE_BAD_DOWNLOAD_RESUME:
      return "不能恢复下载";
    case CURLE_TOO_MANY_REDIRECTS:
      return "重定向达到最大数";
    case CURLE_GOT_NOTHING:
      return "服务器返回无标题，无数据";
    case CURLE_SEND_ERROR:
      return "发送数据失败";
    case CURLE_RECV_ERROR:
      return "接受数据失败";
    case CURLE_BAD_CONTENT_ENCODING:
      return "无法识别的HTTP内容编码";
    case CURLE_LOGIN_DENIED:
      return "登录失败";
    case CURLE_AGAIN:
      return "Socket没有准备好发送/接收";
    default:
      return curl_easy_strerror(static_cast<CURLcode>(code));
  }
}
