#!/usr/bin/env python3
"""The page's settings: no secret in a public site, the relay by default."""
import unittest

from web_settings import web_settings


class WebSettings(unittest.TestCase):
    def test_a_secret_is_refused(self):
        for key in ("cloudAppSecret", "accountClientToken"):
            with self.subTest(key=key), self.assertRaises(ValueError):
                web_settings({key: "0123456789abcdef"})

    def test_empty_secrets_and_unreadable_files_are_left_out(self):
        out = web_settings({"cloudAppSecret": "", "accountClientToken": "", "cloudCaFile": "cloud/cert.pem",
                            "cloudAppSecretFile": "cloud/app-secret", "cloudAppId": "zorvat-local"})
        self.assertNotIn("cloudAppSecret", out)
        self.assertNotIn("accountClientToken", out)
        self.assertEqual((out["cloudCaFile"], out["cloudAppSecretFile"]), ("", ""))
        self.assertEqual(out["cloudAppId"], "zorvat-local")

    def test_the_relay_follows_the_host_unless_named(self):
        cases = [({}, "https://127.0.0.1:8443/zorvat/web-token"),
                 ({"cloudApiHost": "https://cloud.example/"}, "https://cloud.example/zorvat/web-token"),
                 ({"cloudApiHost": "https://a.example", "cloudTokenUrl": "https://b.example/t"}, "https://b.example/t")]
        for given, relay in cases:
            with self.subTest(given=given):
                self.assertEqual(web_settings(given)["cloudTokenUrl"], relay)

    def test_not_an_object(self):
        with self.assertRaises(ValueError):
            web_settings(["cloudApiHost"])


if __name__ == "__main__":
    unittest.main()
