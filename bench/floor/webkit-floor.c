/* What GTK 3 and WebKitGTK alone cost: one window, a one-line page on a custom scheme, commands answered on a
 * second one. Nothing of Vantrel is linked in, so the desktop benchmarks read their figures as ratios to this.
 *
 * Pages: floor://localhost/ (one line) and any other path (404). Commands: POST floorcmd://localhost/<name>
 * with Vantrel's bridge headers, answered with the headers the host answers; OPTIONS is the CORS preflight.
 * POST floorcmd://localhost/large answers FLOOR_LARGE_ROWS rows (default 10000) of JSON built at start.
 * With FLOOR_ANSWER=hopN (N from 1 to 8), each command's answer is first handed along N worker threads, one after
 * the other, and the last one hands it back to the main loop by an idle source, which finishes the request: what
 * the thread hops between a request and its answer cost WebKit's round trip, with nothing of ours.
 *
 * With FLOOR_PROBE naming a file (the body of an async function), it runs in the page once loaded, its JSON
 * result goes to stdout as "probe: <json>" and the program ends. Without it, the window stays open. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

static const char kPage[] =
    "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Floor</title></head>"
    "<body><p>Une ligne.</p></body></html>";
static const char kOrigin[] = "floor://localhost";

static GBytes *g_page;
static GBytes *g_small;
static GBytes *g_large;

/* The rows of the large answer: the shape of the logbook's session rows, about 84 bytes each. */
static GBytes *make_large_answer(int rows) {
  GString *json = g_string_sized_new((gsize)rows * 96);
  g_string_append_c(json, '[');
  for (int i = 0; i < rows; i++) {
    if (i > 0) g_string_append_c(json, ',');
    g_string_append_printf(json,
                           "{\"id\":\"session-%06d\",\"boat_id\":\"boat-%03d\",\"start\":\"2024-03-17T09:%02d\","
                           "\"end\":\"2024-03-17T10:%02d\"}",
                           i, i % 100, i % 60, i % 60);
  }
  g_string_append_c(json, ']');
  return g_string_free_to_bytes(json);
}

static void finish(WebKitURISchemeRequest *request, guint status, const char *type, GBytes *body, gboolean command) {
  GInputStream *stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, (gint64)g_bytes_get_size(body));
  webkit_uri_scheme_response_set_status(response, status, NULL);
  if (type != NULL) webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kOrigin);
  if (command) {
    soup_message_headers_append(headers, "Vary", "Origin");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
  }
  if (type != NULL) soup_message_headers_replace(headers, "Content-Type", type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

/* The answer's trip through the worker threads of FLOOR_ANSWER=hopN. */
typedef struct {
  WebKitURISchemeRequest *request;
  GBytes *body;
  int hop; /* the worker it is at */
} Pending;

enum { kMaxHops = 8 };
static GAsyncQueue *g_hops[kMaxHops];
static int g_hop_count;

static gboolean finish_pending(gpointer data) {
  Pending *pending = data;
  finish(pending->request, 200, "application/json", pending->body, TRUE);
  g_object_unref(pending->request);
  g_free(pending);
  return G_SOURCE_REMOVE;
}

static gpointer hop_worker(gpointer data) {
  GAsyncQueue *in = data;
  for (;;) {
    Pending *pending = g_async_queue_pop(in);
    pending->hop++;
    if (pending->hop < g_hop_count) g_async_queue_push(g_hops[pending->hop], pending);
    else g_idle_add_full(G_PRIORITY_DEFAULT, finish_pending, pending, NULL);
  }
  return NULL;
}

static void start_hop_workers(void) {
  const char *answer = g_getenv("FLOOR_ANSWER");
  if (answer == NULL || strncmp(answer, "hop", 3) != 0) return;
  g_hop_count = atoi(answer + 3);
  if (g_hop_count < 1 || g_hop_count > kMaxHops) {
    fprintf(stderr, "FLOOR_ANSWER: hop1 to hop%d\n", kMaxHops);
    exit(2);
  }
  for (int i = 0; i < g_hop_count; i++) g_hops[i] = g_async_queue_new();
  for (int i = 0; i < g_hop_count; i++) g_thread_unref(g_thread_new("floor-hop", hop_worker, g_hops[i]));
}

static void on_page(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  const char *path = webkit_uri_scheme_request_get_path(request);
  if (path == NULL || strcmp(path, "/") == 0 || path[0] == '\0') {
    finish(request, 200, "text/html", g_page, FALSE);
    return;
  }
  GBytes *empty = g_bytes_new_static("", 0);
  finish(request, 404, "text/plain", empty, FALSE);
  g_bytes_unref(empty);
}

static void on_command(WebKitURISchemeRequest *request, gpointer data) {
  (void)data;
  const char *method = webkit_uri_scheme_request_get_http_method(request);
  if (method != NULL && strcmp(method, "OPTIONS") == 0) {
    GBytes *empty = g_bytes_new_static("", 0);
    GInputStream *stream = g_memory_input_stream_new_from_bytes(empty);
    WebKitURISchemeResponse *response = webkit_uri_scheme_response_new(stream, 0);
    webkit_uri_scheme_response_set_status(response, 204, NULL);
    SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", kOrigin);
    soup_message_headers_append(headers, "Access-Control-Allow-Headers",
                                "Content-Type, Vantrel-Invoke-Key, Vantrel-Callback, Vantrel-Error");
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
    soup_message_headers_append(headers, "Access-Control-Max-Age", "600");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(empty);
    return;
  }
  /* The body is read, as a host must before it can act on a command. */
  GInputStream *body = webkit_uri_scheme_request_get_http_body(request);
  if (body != NULL) {
    char buffer[16384];
    while (g_input_stream_read(body, buffer, sizeof buffer, NULL, NULL) > 0) {
    }
    g_object_unref(body);
  }
  const char *path = webkit_uri_scheme_request_get_path(request);
  GBytes *answer = path != NULL && strcmp(path, "/large") == 0 ? g_large : g_small;
  if (g_hop_count > 0) {
    Pending *pending = g_new0(Pending, 1);
    pending->request = g_object_ref(request);
    pending->body = answer;
    g_async_queue_push(g_hops[0], pending);
    return;
  }
  finish(request, 200, "application/json", answer, TRUE);
}

static void on_probe_done(GObject *view, GAsyncResult *result, gpointer data) {
  (void)data;
  GError *error = NULL;
  JSCValue *value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value == NULL) {
    printf("probe failed: %s\n", error != NULL ? error->message : "unknown");
    g_clear_error(&error);
  } else {
    char *json = jsc_value_to_json(value, 0);
    printf("probe: %s\n", json != NULL ? json : "null");
    g_free(json);
    g_object_unref(value);
  }
  fflush(stdout);
  gtk_main_quit();
}

static void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer data) {
  (void)data;
  static gboolean ran = FALSE;
  const char *path = g_getenv("FLOOR_PROBE");
  if (event != WEBKIT_LOAD_FINISHED || ran || path == NULL) return;
  ran = TRUE;
  gchar *source = NULL;
  gsize size = 0;
  if (!g_file_get_contents(path, &source, &size, NULL)) {
    printf("probe failed: cannot read %s\n", path);
    gtk_main_quit();
    return;
  }
  webkit_web_view_call_async_javascript_function(view, source, (gssize)size, NULL, NULL, NULL, NULL, on_probe_done,
                                                 NULL);
  g_free(source);
}

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);
  const char *rows = g_getenv("FLOOR_LARGE_ROWS");
  g_page = g_bytes_new_static(kPage, sizeof kPage - 1);
  g_small = g_bytes_new_static("[{\"1\":1}]", 9);
  g_large = make_large_answer(rows != NULL ? atoi(rows) : 10000);
  start_hop_workers();

  WebKitWebContext *context = webkit_web_context_get_default();
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  const char *schemes[] = {"floor", "floorcmd"};
  for (int i = 0; i < 2; i++) {
    webkit_security_manager_register_uri_scheme_as_secure(security, schemes[i]);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, schemes[i]);
  }
  webkit_web_context_register_uri_scheme(context, "floor", on_page, NULL, NULL);
  webkit_web_context_register_uri_scheme(context, "floorcmd", on_command, NULL, NULL);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Floor");
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget *view = webkit_web_view_new_with_context(context);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), NULL);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  /* As the product's window: maximized and full-screen, so both paint the same area. */
  gtk_window_maximize(GTK_WINDOW(window));
  gtk_window_fullscreen(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "floor://localhost/");
  gtk_main();
  g_bytes_unref(g_large);
  return 0;
}
