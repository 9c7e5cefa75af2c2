#include "lumacast_webrtc/discovery.h"

#include <QObject>
#include <QTimer>

#include <chrono>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include "avahi_qt_poll.h"
#include "lumacast_protocol/messages.h"

namespace lumacast {

namespace {

struct Service {
  std::string id;
  std::string name;
  bool requirePin = true;
  int port = 0;
};

std::string alternativeName(const std::string& name) {
  char* next = avahi_alternative_service_name(name.c_str());
  std::string result = next;
  avahi_free(next);
  return result;
}

}  // namespace

struct ReceiverAdvertiser::Impl {
  AvahiQtPoll poll;
  AvahiClient* client = nullptr;
  // The handle of the current publication; absent when nothing is published.
  AvahiEntryGroup* group = nullptr;
  // A client whose daemon went away, freed from the loop (not inside its own callback).
  AvahiClient* failed = nullptr;
  Service service;
  // Between start and stop the service is published whenever a daemon runs, also one that
  // starts (again) later.
  bool wanted = false;
  std::string instanceName;
  // Owns the deferred clean-up of a failed client, so it cannot outlive this object.
  QObject context;
  // Tries again to reach the system bus, which may not be there yet.
  QTimer retry;

  Impl() {
    retry.setSingleShot(true);
    retry.setInterval(kRetryInterval);
    QObject::connect(&retry, &QTimer::timeout, &context, [this] { reconnect(); });
  }

  ~Impl() {
    // Freeing the client frees its groups too.
    if (client) avahi_client_free(client);
    if (failed) avahi_client_free(failed);
  }

  static constexpr std::chrono::seconds kRetryInterval{5};

  // Without a daemon the client still comes up and waits for one; only a missing system bus fails.
  bool connectClient(int* error) {
    if (client) return true;
    client = avahi_client_new(poll.api(), AVAHI_CLIENT_NO_FAIL, &Impl::onClientState, this, error);
    return client != nullptr;
  }

  // After a failed client: a new one, which publishes as soon as its daemon runs.
  void reconnect() {
    if (!wanted || client) return;
    int error = 0;
    if (!connectClient(&error)) {
      retry.start();
      return;
    }
    // The daemon was already running: the new client came up in that state.
    if (avahi_client_get_state(client) == AVAHI_CLIENT_S_RUNNING && !group) republishAfresh(client);
  }

  // Adds the service to the (new or reset) group and commits it. A name that is already taken
  // on this host is refused at once; the alternative is tried instead.
  void publish(AvahiClient* c) {
    if (!group) {
      group = avahi_entry_group_new(c, &Impl::onGroupState, this);
      if (!group) throw AdvertiseError(avahi_strerror(avahi_client_errno(c)));
    }
    const std::string id = "id=" + service.id;
    const std::string version = "v=" + std::to_string(kProtocolVersion);
    const std::string pin = std::string("pin=") + (service.requirePin ? "1" : "0");
    for (;;) {
      const int result = avahi_entry_group_add_service(
          group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0), instanceName.c_str(),
          kServiceType, nullptr, nullptr, static_cast<uint16_t>(service.port), id.c_str(), version.c_str(),
          "product=Tavio", pin.c_str(), static_cast<const char*>(nullptr));
      if (result == AVAHI_ERR_COLLISION) {
        instanceName = alternativeName(instanceName);
        continue;
      }
      if (result < 0) throw AdvertiseError(avahi_strerror(result));
      break;
    }
    const int committed = avahi_entry_group_commit(group);
    if (committed < 0) throw AdvertiseError(avahi_strerror(committed));
  }

  void withdraw() {
    if (!group) return;
    avahi_entry_group_free(group);
    group = nullptr;
  }

  // Re-publishing from a daemon callback has no caller to report to: the service stays
  // unpublished until the daemon comes back or the next start.
  void republish(AvahiClient* c) {
    try {
      publish(c);
    } catch (const AdvertiseError&) {
      withdraw();
    }
  }

  // On a new daemon the old name collision may be gone: start again from the receiver name.
  void republishAfresh(AvahiClient* c) {
    instanceName = service.name;
    republish(c);
  }

  static void onClientState(AvahiClient* c, AvahiClientState state, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    // Callbacks during avahi_client_new come before the client is ours; its creator publishes.
    if (self->client != c) return;
    switch (state) {
      case AVAHI_CLIENT_S_RUNNING:
        if (!self->wanted) break;
        if (!self->group) {
          // The daemon appeared after this client was made.
          self->republishAfresh(c);
        } else if (avahi_entry_group_is_empty(self->group)) {
          // The host name is established again: services reset during a host collision go back.
          self->republish(c);
        }
        break;
      case AVAHI_CLIENT_S_COLLISION:
      case AVAHI_CLIENT_S_REGISTERING:
        if (self->group) avahi_entry_group_reset(self->group);
        break;
      case AVAHI_CLIENT_FAILURE: {
        // The daemon (or the bus) went away; the group died with the client. A client cannot be
        // freed inside its own callback, so a new one is made from the loop.
        if (self->failed) avahi_client_free(self->failed);
        self->failed = c;
        self->client = nullptr;
        self->group = nullptr;
        const bool disconnected = avahi_client_errno(c) == AVAHI_ERR_DISCONNECTED;
        QTimer::singleShot(0, &self->context, [self, c, disconnected] {
          if (self->failed == c) {
            avahi_client_free(c);
            self->failed = nullptr;
          }
          // Any other failure is retried later rather than at once, so it cannot spin.
          if (disconnected) {
            self->reconnect();
          } else if (self->wanted && !self->client) {
            self->retry.start();
          }
        });
        break;
      }
      case AVAHI_CLIENT_CONNECTING:
        break;
    }
  }

  static void onGroupState(AvahiEntryGroup* g, AvahiEntryGroupState state, void* userdata) {
    auto* self = static_cast<Impl*>(userdata);
    if (state != AVAHI_ENTRY_GROUP_COLLISION || self->group != g) return;
    // Another host has a service of this name: the usual way out is the next alternative name.
    self->instanceName = alternativeName(self->instanceName);
    avahi_entry_group_reset(g);
    self->republish(avahi_entry_group_get_client(g));
  }
};

ReceiverAdvertiser::ReceiverAdvertiser() : impl_(std::make_unique<Impl>()) {}

ReceiverAdvertiser::~ReceiverAdvertiser() = default;

QCoro::Task<> ReceiverAdvertiser::start(std::string id, std::string name, bool requirePin, int port) {
  co_await stop();
  impl_->service = {std::move(id), std::move(name), requirePin, port};
  impl_->instanceName = impl_->service.name;
  impl_->wanted = true;
  int error = 0;
  if (!impl_->connectClient(&error)) {
    impl_->retry.start();
    throw AdvertiseError(avahi_strerror(error));
  }
  // The caller learns that discovery is off for now; the service follows when a daemon starts.
  const AvahiClientState state = avahi_client_get_state(impl_->client);
  if (state == AVAHI_CLIENT_CONNECTING || state == AVAHI_CLIENT_FAILURE) {
    throw AdvertiseError(avahi_strerror(AVAHI_ERR_NO_DAEMON));
  }
  try {
    impl_->publish(impl_->client);
  } catch (const AdvertiseError&) {
    impl_->withdraw();
    throw;
  }
}

QCoro::Task<> ReceiverAdvertiser::stop() {
  impl_->wanted = false;
  impl_->retry.stop();
  impl_->withdraw();
  co_return;
}

bool ReceiverAdvertiser::published() const { return impl_->group != nullptr; }

std::string ReceiverAdvertiser::instanceName() const { return impl_->instanceName; }

}  // namespace lumacast
